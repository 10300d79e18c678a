#!/usr/bin/env bash
# Builds Quorvel, writes a fresh demo RA system into demo/c, a DOS drive C:
# (RA home C:\RA = demo/c/RA, file base C:\RA\FILEBASE, area directories
# C:\FILES\<n>, message base C:\RA\MSGBASE with USERS.BBS), the file areas
# of a BBS of the early 1990s, and starts the program on it. A copy of
# demo/c is self-contained. Arguments are passed on to quorvel (e.g. BIOS).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF
cmake --build build -j"$(nproc)" --target quorvel make_demo_ra

# A fresh demo system every time, so that a save in an earlier run does not
# carry over.
rm -rf demo/c
mkdir -p demo
build/make_demo_ra --drive-c demo/c

export QUORVEL_DRIVE_C="$root/demo/c"
export RA='C:\RA'
exec build/quorvel "$@"

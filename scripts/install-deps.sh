#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvel need.
# As root it runs apt-get itself; otherwise it prints the one line to run.
# groff-base renders the man page in its test, dpkg-dev gives dpkg-shlibdeps
# and CPack needs file for the package's dependencies, python3 checks the
# screenshots' SVG.
#   --clang   also clang, with which scripts/test.sh builds the project too,
#             and clang's runtime (libFuzzer and the sanitizers) for the fuzz
#             targets.
#   --lint    also clang-tidy and cppcheck, which scripts/lint.sh runs.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libncurses-dev
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
          groff-base dpkg-dev file python3)
for argument in "$@"; do
  case "$argument" in
    --clang) packages+=(clang libclang-rt-dev) ;;
    --lint) packages+=(clang-tidy cppcheck) ;;
    *) echo "usage: bash scripts/install-deps.sh [--clang] [--lint]" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg -s "$package" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "Quorvel needs these Debian packages: ${missing[*]}" >&2
  echo "Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the build into a DESTDIR and into a plain prefix, and checks that
# exactly the program, its man page and its notes land where the man page and
# the README say, and that the installed program answers --version.
#   install_test.sh <build-dir> <source-dir> <version>
set -euo pipefail

build="$1"
source="$2"
version="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

check_tree() {
  local root="$1"
  local listed
  listed="$(cd "$root" && find . -type f | sort)"
  local expected
  expected="$(printf '%s\n' ./bin/quorvel ./share/doc/quorvel/NOTICE ./share/doc/quorvel/README.md \
                               ./share/doc/quorvel/doc/main-screen.svg ./share/doc/quorvel/doc/save-screen.svg \
                               ./share/man/man1/quorvel.1 | sort)"
  if [ "$listed" != "$expected" ]; then
    echo "installed files in $root:" >&2
    echo "$listed" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    exit 1
  fi
  test -x "$root/bin/quorvel"
  cmp "$root/share/man/man1/quorvel.1" "$source/doc/quorvel.1"
  cmp "$root/share/doc/quorvel/README.md" "$source/README.md"
  cmp "$root/share/doc/quorvel/NOTICE" "$source/doc/NOTICE"
  local answer
  answer="$("$root/bin/quorvel" --version </dev/null)"
  if [ "$answer" != "quorvel $version" ]; then
    echo "installed quorvel --version said: $answer" >&2
    exit 1
  fi
}

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$scratch/stage/usr"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"
echo "install: ok"

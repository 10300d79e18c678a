#!/usr/bin/env bash
# Builds the Debian package from a clean Release build (no sanitizers), lists
# its contents, unpacks it into a scratch root with dpkg -x and runs the
# unpacked quorvel --version. scripts/test.sh runs it, so CI does too.
#   bash scripts/package-test.sh [build-dir]     (default: build-package)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build-package}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF \
      -DQUORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorvel
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
package="$build/quorvel_${version}_${arch}.deb"
if [ ! -f "$package" ]; then
  echo "package-test: $package was not made; found: $(ls "$build"/*.deb 2>/dev/null)" >&2
  exit 1
fi

fail() { echo "package-test: $*" >&2; exit 1; }

echo "== $package"
dpkg-deb -c "$package"
contents="$(dpkg-deb -c "$package" | awk '{print $NF}' | grep -v '/$' | sort)"
expected="$(printf '%s\n' ./usr/bin/quorvel ./usr/share/doc/quorvel/NOTICE ./usr/share/doc/quorvel/README.md \
                          ./usr/share/doc/quorvel/doc/main-screen.svg ./usr/share/doc/quorvel/doc/save-screen.svg \
                          ./usr/share/man/man1/quorvel.1 | sort)"
[ "$contents" = "$expected" ] || fail "the package holds other files than expected"

depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
# The binary's shared libraries, each found by dpkg-shlibdeps.
for library in libc6 libstdc++6 libtinfo6; do
  case ", $depends" in *", $library "*|*", $library,"*|*", $library") ;; *) fail "Depends lacks $library" ;; esac
done
case "$depends" in *asan*|*ubsan*) fail "the packaged binary is sanitized" ;; esac

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$package" "$scratch"
answer="$("$scratch/usr/bin/quorvel" --version </dev/null)"
[ "$answer" = "quorvel $version" ] || fail "the unpacked quorvel --version said: $answer"
if ldd "$scratch/usr/bin/quorvel" | grep -q 'libasan\|libubsan'; then fail "the packaged binary links a sanitizer"; fi
echo "$scratch/usr/bin/quorvel --version: $answer"
echo "package-test: ok"

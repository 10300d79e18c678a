#!/usr/bin/env bash
# Builds the Debian package from a clean Release build (no sanitizers), lists
# its contents, unpacks it into a scratch root with dpkg -x, checks the
# licence (/usr/share/doc/quorvel/copyright), the links of the README and of
# the pages of doc/ beside it, and the man page (compressed
# with gzip -9n, and rendering without a warning), and runs the unpacked
# quorvel --version. scripts/test.sh runs it, so CI does too.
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
expected="$( (printf '%s\n' ./usr/bin/quorvel ./usr/share/doc/quorvel/NOTICE ./usr/share/doc/quorvel/README.md \
                           ./usr/share/doc/quorvel/copyright \
                           ./usr/share/doc/quorvel/doc/main-screen.svg ./usr/share/doc/quorvel/doc/save-preview.svg \
                           ./usr/share/doc/quorvel/doc/save-screen.svg ./usr/share/doc/quorvel/doc/wide-screen.svg \
                           ./usr/share/man/man1/quorvel.1.gz
               for page in doc/*.md; do echo "./usr/share/doc/quorvel/$page"; done) | sort)"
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

doc="$scratch/usr/share/doc/quorvel"
cmp "$doc/copyright" LICENSE || fail "copyright is not the LICENSE"
grep -qx 'Copyright (c) 2026 The Quorvel authors' "$doc/copyright" || fail "copyright lacks its copyright line"
python3 tests/distribution/check_doc_links.py "$doc/README.md" "$doc"/doc/*.md 2>/dev/null ||
  fail "a link of the packaged README or of its pages does not resolve"

# gzip -9n: no name and no time stamp in the header (flags 0, mtime 0), the
# best compression (extra flags 2), and so the very bytes that gzip -9n makes
# of the page in the sources, which names /usr/share/doc/quorvel.
page="$scratch/usr/share/man/man1/quorvel.1.gz"
gzip -t "$page" || fail "quorvel.1.gz is not a whole gzip file"
header="$(od -An -tx1 -N10 "$page" | tr -s ' \n' ' ')"
[ "$header" = " 1f 8b 08 00 00 00 00 00 02 03 " ] || fail "quorvel.1.gz has the header$header, not that of gzip -9n"
gzip -9n -c doc/quorvel.1 | cmp - "$page" || fail "quorvel.1.gz is not doc/quorvel.1 compressed"
gzip -dc "$page" >"$scratch/quorvel.1"
bash tests/distribution/man_page_test.sh "$scratch/quorvel.1" >/dev/null || fail "the packaged man page does not render cleanly"
sed -n '/^\.SH SEE ALSO$/,$p' "$scratch/quorvel.1" | grep -qxF '.IR /usr/share/doc/quorvel .' ||
  fail "the packaged man page's SEE ALSO does not name /usr/share/doc/quorvel"
echo "copyright: the MIT licence; quorvel.1.gz: gzip -9n, renders without a warning"

answer="$("$scratch/usr/bin/quorvel" --version </dev/null)"
[ "$answer" = "quorvel $version" ] || fail "the unpacked quorvel --version said: $answer"
if ldd "$scratch/usr/bin/quorvel" | grep -q 'libasan\|libubsan'; then fail "the packaged binary links a sanitizer"; fi
echo "$scratch/usr/bin/quorvel --version: $answer"
echo "package-test: ok"

#!/usr/bin/env bash
# Installs the build into DESTDIRs and into a plain prefix, and checks that
# exactly the program, its man page, its notes, its licence and the pages of
# doc/ land where the man page and the README say, that every relative link of
# the installed README and pages resolves there, that the man page's SEE ALSO
# names the doc directory of that install and renders cleanly, and that the
# installed program answers --version.
#   install_test.sh <build-dir> <source-dir> <version> [<python>]
set -euo pipefail

build="$1"
source="$2"
version="$3"
python="${4:-python3}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# check_tree <installed root> <the doc directory as the installed system sees it>
check_tree() {
  local root="$1"
  local docdir="$2"
  local listed
  listed="$(cd "$root" && find . -type f | sort)"
  local expected
  expected="$( (printf '%s\n' ./bin/quorvel ./share/doc/quorvel/NOTICE ./share/doc/quorvel/README.md \
                                ./share/doc/quorvel/copyright \
                                ./share/doc/quorvel/doc/main-screen.svg ./share/doc/quorvel/doc/save-preview.svg \
                                ./share/doc/quorvel/doc/save-screen.svg ./share/doc/quorvel/doc/wide-screen.svg \
                                ./share/man/man1/quorvel.1
                (cd "$source" && for page in doc/*.md; do echo "./share/doc/quorvel/$page"; done)) | sort)"
  if [ "$listed" != "$expected" ]; then
    echo "installed files in $root:" >&2
    echo "$listed" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    exit 1
  fi
  test -x "$root/bin/quorvel"
  cmp "$root/share/doc/quorvel/README.md" "$source/README.md"
  local page
  for page in "$source"/doc/*.md; do
    cmp "$root/share/doc/quorvel/doc/${page##*/}" "$page"
  done
  # The installed README's links lead to the pages installed beside it.
  if ! "$python" "$source/tests/distribution/check_doc_links.py" \
         "$root/share/doc/quorvel/README.md" "$root"/share/doc/quorvel/doc/*.md 2>/dev/null; then
    echo "a link of the documentation installed in $root does not resolve" >&2
    exit 1
  fi
  cmp "$root/share/doc/quorvel/NOTICE" "$source/doc/NOTICE"
  cmp "$root/share/doc/quorvel/copyright" "$source/LICENSE"

  # The page is the source's, but for the directory its SEE ALSO names.
  page="$root/share/man/man1/quorvel.1"
  sed "/^\.SH SEE ALSO\$/,\$ s|/usr/share/doc/quorvel|$docdir|" "$source/doc/quorvel.1" >"$scratch/expected.1"
  cmp "$page" "$scratch/expected.1"
  if ! sed -n '/^\.SH SEE ALSO$/,$p' "$page" | grep -qxF ".IR $docdir ."; then
    echo "the SEE ALSO of $page does not name $docdir:" >&2
    sed -n '/^\.SH SEE ALSO$/,$p' "$page" >&2
    exit 1
  fi
  bash "$source/tests/distribution/man_page_test.sh" "$page" >/dev/null

  local answer
  answer="$("$root/bin/quorvel" --version </dev/null)"
  if [ "$answer" != "quorvel $version" ]; then
    echo "installed quorvel --version said: $answer" >&2
    exit 1
  fi
}

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$scratch/stage/usr" /usr/share/doc/quorvel
# Under /usr, as the Debian package has it, the page is the source's itself.
cmp "$scratch/stage/usr/share/man/man1/quorvel.1" "$source/doc/quorvel.1"

DESTDIR="$scratch/local" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$scratch/local/usr/local" /usr/local/share/doc/quorvel

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "$scratch/prefix/share/doc/quorvel"
echo "install: ok"

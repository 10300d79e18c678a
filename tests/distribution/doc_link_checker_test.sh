#!/usr/bin/env bash
# The link checker on a page of links that resolve and links broken in each
# way it knows: it must print exactly the broken ones and exit with 1.
#   doc_link_checker_test.sh <python> <check_doc_links.py> <fixture-dir>
set -uo pipefail

python="$1"
checker="$2"
cd "$3" || exit 1
said="$("$python" "$checker" page.md other.md 2>/dev/null)"
code=$?
if [ "$code" -ne 1 ]; then
  echo "the checker exited with $code, not 1" >&2
  exit 1
fi
if ! diff <(printf '%s\n' "$said") expected.txt; then
  echo "the checker named other links than the broken ones (diff: said, expected)" >&2
  exit 1
fi
# A page without any link checks nothing, which is no pass.
if "$python" "$checker" expected.txt >/dev/null 2>&1; then
  echo "the checker passed a page without a link" >&2
  exit 1
fi
echo "doc link checker: ok"

#!/usr/bin/env bash
# Renders the man page with every groff warning on and fails on any output;
# then checks that it holds the sections a reader looks for.
#   man_page_test.sh <page>
set -euo pipefail

page="$1"
warnings="$(groff -man -ww -z "$page" 2>&1)"
if [ -n "$warnings" ]; then
  echo "groff warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  if ! grep -q "^\.SH \"\?$section\"\?\$" "$page"; then
    echo "$page has no section $section" >&2
    exit 1
  fi
done
echo "man page: ok"

#!/usr/bin/env python3
"""Checks that every relative link of the given Markdown pages resolves.

    check_doc_links.py PAGE.md...

A link's file must exist, relative to the page that holds it; a link's
#anchor must name a heading of the page it leads to, as GitHub makes the
anchors of headings. Links in code (fenced blocks, `spans`) are not links,
and links with a scheme (https:, mailto:) are left alone. Each broken link
is printed as "page:line: target: why"; the exit code is 1 where one is
broken, and 2 where the pages hold no link at all, for then nothing was
checked.
"""
import os
import re
import sys

FENCE = re.compile(r'^\s*(```|~~~)')
HEADING = re.compile(r'^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$')
# [text](target "title") and ![alt](target); the text may run over lines.
INLINE_LINK = re.compile(r'!?\[([^\]]*)\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE_DEFINITION = re.compile(r'^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+"[^"]*")?\s*$')
CODE_SPAN = re.compile(r'(`+)(.+?)\1', re.S)
SCHEME = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:')


def prose_lines(text):
    """The page's lines with fenced code blanked, so that line numbers stay."""
    lines = text.split('\n')
    inside = None
    for i, line in enumerate(lines):
        fence = FENCE.match(line)
        if inside:
            if fence and fence.group(1) == inside:
                inside = None
            lines[i] = ''
        elif fence:
            inside = fence.group(1)
            lines[i] = ''
    return lines


def without_code_spans(text):
    # A span's text is kept as blanks of its length: the lines still count.
    return CODE_SPAN.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def anchor_of(heading):
    """GitHub's anchor of a heading: its text as shown, in lower case, with
    every character that is not a letter, a digit, a space, `-` or `_` left
    out, and each space made a `-`."""
    text = INLINE_LINK.sub(lambda m: m.group(1), heading)
    text = CODE_SPAN.sub(lambda m: m.group(2), text)
    text = text.replace('*', '')
    text = re.sub(r'<[^>]*>', '', text)
    text = re.sub(r'[^\w\- ]', '', text.lower())
    return text.replace(' ', '-')


_anchors = {}


def anchors_of(page):
    if page not in _anchors:
        with open(page, encoding='utf-8') as f:
            lines = prose_lines(f.read())
        seen = {}
        found = set()
        for line in lines:
            match = HEADING.match(line)
            if not match:
                continue
            anchor = anchor_of(match.group(2))
            # A second heading of the same text is anchor-1, a third anchor-2.
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            found.add(anchor if count == 0 else f'{anchor}-{count}')
        _anchors[page] = found
    return _anchors[page]


def links_of(page):
    """(line number, target) of every link of the page."""
    with open(page, encoding='utf-8') as f:
        lines = prose_lines(f.read())
    text = without_code_spans('\n'.join(lines))
    found = []
    for match in INLINE_LINK.finditer(text):
        found.append((text.count('\n', 0, match.start(2)) + 1, match.group(2)))
    for number, line in enumerate(text.split('\n'), start=1):
        match = REFERENCE_DEFINITION.match(line)
        if match:
            found.append((number, match.group(1)))
    return sorted(found)


def why_broken(page, target):
    path, _, anchor = target.partition('#')
    leads_to = page if path == '' else os.path.normpath(os.path.join(os.path.dirname(page), path))
    if not os.path.exists(leads_to):
        return 'no such file'
    if not anchor:
        return None
    if not leads_to.endswith('.md') or os.path.isdir(leads_to):
        return 'an anchor into a file that is not a Markdown page'
    if anchor not in anchors_of(leads_to):
        return f'no heading makes the anchor #{anchor}'
    return None


def main(pages):
    if not pages:
        print('usage: check_doc_links.py PAGE.md...', file=sys.stderr)
        return 2
    checked = 0
    broken = 0
    for page in pages:
        for number, target in links_of(page):
            if target == '' or SCHEME.match(target) or target.startswith('//'):
                continue
            checked += 1
            why = why_broken(page, target)
            if why:
                broken += 1
                print(f'{page}:{number}: {target}: {why}')
    if checked == 0:
        print('no relative link found in ' + ' '.join(pages), file=sys.stderr)
        return 2
    print(f'{checked} links checked, {broken} broken', file=sys.stderr)
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

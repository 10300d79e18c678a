"""Checks a screenshot SVG with a real XML parser: an SVG of 80x25 cells
(or the size given), every text where a cell is, and the rows, rebuilt from
the text elements, holding the given texts.

    check_screenshot.py [--size <columns>x<rows>] <file.svg> <row>=<text> ...

<row> counts from 1; the text must stand somewhere in that row. A row of *
means any row.
"""

import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
CELL_WIDTH, CELL_HEIGHT, BASELINE = 9, 18, 14
ROWS, COLUMNS = 25, 80
FILE = ""


def fail(message):
    print(f"{FILE}: {message}", file=sys.stderr)
    sys.exit(1)


def rows_of(root):
    rows = [[" "] * COLUMNS for _ in range(ROWS)]
    texts = list(root.iter(SVG + "text"))
    if not texts:
        fail("no text element")
    for text in texts:
        x, y = int(text.get("x")), int(text.get("y"))
        if x % CELL_WIDTH or (y - BASELINE) % CELL_HEIGHT:
            fail(f"text at {x},{y} is not on a cell")
        column, row = x // CELL_WIDTH, (y - BASELINE) // CELL_HEIGHT
        content = text.text or ""
        if int(text.get("textLength")) != len(content) * CELL_WIDTH:
            fail(f"text at {x},{y} does not fill its {len(content)} cells")
        if column + len(content) > COLUMNS or row >= ROWS:
            fail(f"text at {x},{y} runs off the screen")
        # A replacement character means a cell's byte was not turned into
        # its glyph: a frame or a name shown garbled.
        if "\ufffd" in content:
            fail(f"text at {x},{y} holds a replacement character: {content!r}")
        for i, glyph in enumerate(content):
            rows[row][column + i] = glyph
    return ["".join(row).rstrip() for row in rows]


def main():
    global ROWS, COLUMNS, FILE
    arguments = sys.argv[1:]
    if len(arguments) >= 2 and arguments[0] == "--size":
        COLUMNS, ROWS = (int(n) for n in arguments[1].split("x"))
        arguments = arguments[2:]
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    FILE = arguments[0]
    try:
        root = ElementTree.parse(FILE).getroot()
    except ElementTree.ParseError as error:
        fail(f"not well-formed XML: {error}")
    if root.tag != SVG + "svg":
        fail(f"the root element is {root.tag}, not an SVG")
    if (root.get("width"), root.get("height")) != (str(COLUMNS * CELL_WIDTH), str(ROWS * CELL_HEIGHT)):
        fail(f"size {root.get('width')}x{root.get('height')} is not {COLUMNS}x{ROWS} cells")
    rows = rows_of(root)
    for wanted in arguments[1:]:
        row, text = wanted.split("=", 1)
        searched = rows if row == "*" else [rows[int(row) - 1]]
        if not any(text in line for line in searched):
            fail(f"row {row} does not show {text!r}; the screen:\n" + "\n".join(rows))
    print(f"{FILE}: ok")


main()

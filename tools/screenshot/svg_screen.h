#pragma once
// Writes a screen as an SVG picture in the PC's 16 text colours: a rectangle
// per stretch of one background colour, monospace text per stretch of one
// foreground colour, every glyph at its cell's place.

#include <string>

#include "screen_cells.h"

namespace quorvel::screenshot {

inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 18;

// "#RRGGBB" of a colour index in ANSI order (0-15), as a PC's VGA shows it.
const char* PcColour(int index);

// `title` becomes the picture's <title>, for readers that show it.
std::string ScreenToSvg(const ScreenCells& screen, const std::string& title);

}  // namespace quorvel::screenshot

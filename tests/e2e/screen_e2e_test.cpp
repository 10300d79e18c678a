// The built program under a pseudo-terminal: names and paths that hold
// control bytes reach the terminal only as glyphs, the locale chooses UTF-8
// or ASCII with the frame in the terminal's line-drawing set, a resize is
// drawn at once with the cursor entry in view and on the detail line, and a
// wide terminal is spanned whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/pty_text.h"
#include "platform/console/cp437.h"
#include "ra/area_record.h"
#include "support/control_bytes.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

using testing::Cells;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::Shown;
using testing::SnapshotTree;
using testing::TempDirectory;
namespace keys = testing::keys;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutString(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  bytes[at] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

// What the program may send: the frame writer's CSI sequences (cursor moves,
// clears, colours, cursor on and off), line ends, and printable UTF-8 that
// encodes no C1 control. Returns what else was found, or "".
std::string ForeignBytes(const std::string& output) {
  for (std::size_t i = 0; i < output.size();) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b) {
      std::size_t j = i + 1;
      if (j >= output.size() || output[j] != '[') return "ESC not followed by [ at " + std::to_string(i);
      ++j;
      while (j < output.size() && (std::isdigit(static_cast<unsigned char>(output[j])) || output[j] == ';' || output[j] == '?')) ++j;
      if (j >= output.size() || std::string("HJmGCDABlh").find(output[j]) == std::string::npos) {
        return "unexpected sequence at " + std::to_string(i);
      }
      i = j + 1;
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7f) return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > output.size()) return "broken UTF-8 at " + std::to_string(i);
    if (byte == 0xC2 && static_cast<unsigned char>(output[i + 1]) < 0xA0) {
      return "a C1 control at " + std::to_string(i);
    }
    i += length;
  }
  return "";
}

TEST(ScreenEndToEnd, ControlBytesInNamesAndPathsReachTheTerminalOnlyAsGlyphs) {
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  const std::vector<testing::ControlByteString> strings = testing::ControlByteStrings();
  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  // Records 1 to 3 and 5 to 6 are in use (4 is not): entries 1 to 5.
  const unsigned records[] = {1, 2, 3, 5, 6};
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const std::size_t at = (records[i] - 1) * AreaRecordSize;
    PutString(files, at + area_field::Name, strings[i].bytes);
    PutString(files, at + area_field::Path, strings[i].bytes);
  }
  WriteAll(home.path() / "FILES.RA", files);
  const auto before = SnapshotTree(home.path());

  PtyOptions options;
  options.environment["RA"] = home.path().string();
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  for (std::size_t i = 0; i < strings.size(); ++i) {
    SCOPED_TRACE(strings[i].name);
    std::string name = strings[i].bytes;
    name.resize(28, ' ');
    EXPECT_EQ(Cells(terminal, 12, 3 + static_cast<int>(i), 28), Shown(name));
    // The detail line of the cursor entry shows its path, then the border.
    const std::string path = Shown(strings[i].bytes);
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(23).find(path) != std::string::npos; }))
        << terminal.RowText(23);
    EXPECT_EQ(terminal.Glyph(80, 23), U'\u2502');
    // The detail window shows name and path in full.
    terminal.Send(keys::Tab);
    ASSERT_TRUE(terminal.WaitForText("NotFlags:"));
    EXPECT_EQ(Cells(terminal, 14, 4, static_cast<int>(strings[i].bytes.size())), path);
    EXPECT_EQ(Cells(terminal, 14, 5, static_cast<int>(strings[i].bytes.size())), path);
    EXPECT_EQ(terminal.Glyph(77, 4), U'\u2502');
    terminal.Send("x");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("NotFlags:") == std::string::npos; }));
    terminal.Send(keys::Down);
  }
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(terminal.bells(), 0);
  EXPECT_EQ(ForeignBytes(terminal.Output()), "");
  EXPECT_EQ(SnapshotTree(home.path()), before);
}

TEST(ScreenEndToEnd, AHostilePathOnStandardErrorIsShownNotObeyed) {
  TempDirectory home;
  const std::string ra = home.path().string() + "/\x1b]0;pwned\a\x1b[2J\xc2\x9b" "31m";
  PtyOptions options;
  options.environment["RA"] = ra;
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  EXPECT_EQ(terminal.Wait(), 1);
  // The report names it as glyphs, standard error as \xNN.
  EXPECT_EQ(terminal.RowText(8), "Trouble on opening " + Shown(ra + "\\CONFIG.RA."));
  EXPECT_EQ(Cells(terminal, 1, 13, 80) + terminal.RowText(14),
            "quorvel: open " + home.path().string() +
                "/\\x1B]0;pwned\\x07\\x1B[2J\\xC2\\x9B31m: no such directory");
  // Besides the report's own three bells, only the program's sequences.
  std::string output = terminal.Output();
  EXPECT_EQ(std::erase(output, '\a'), 3u);
  EXPECT_EQ(ForeignBytes(output), "");
}

// xterm's entry without its alternate character set (no acsc, smacs,
// rmacs, enacs), compiled into a terminfo directory of its own.
struct TerminfoWithoutLines {
  static constexpr const char* Name = "quorvel-noacs";
  TerminfoWithoutLines() {
    const std::filesystem::path source = directory.path() / "noacs.ti";
    std::ofstream(source) << Name << "|xterm without line drawing,\n"
                          << "\tacsc@, smacs@, rmacs@, enacs@, use=xterm-256color,\n";
    const std::string command = "tic -o '" + directory.path().string() + "' '" + source.string() + "' >/dev/null 2>&1";
    compiled = std::system(command.c_str()) == 0;
  }
  TempDirectory directory;
  bool compiled = false;
};

std::size_t BytesAbove7F(const std::string& bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }));
}

// A code-page-437 text as a terminal that is not UTF-8 shows RA's data.
std::string ShownInAscii(const std::string& data) {
  std::string text;
  for (char c : data) text += c >= 0x20 && c < 0x7F ? c : '?';
  return text;
}

// The program follows the locale's character type. Record 1 (entry 1) gets
// a name and a path with bytes of the upper half, control bytes and line
// glyphs among them, and the first Attrib flag set (a check mark).
TEST(ScreenEndToEnd, TheLocaleChoosesUtf8OrAsciiWithTheFrameInTheTerminalsLineDrawingSet) {
  const std::string name = "A\x80\x9b\xb3\xc4\xe9\xff" "B\x01\x07\x0a\x0d\x10\x1b\x1f\x7f" "C";
  const std::string path = "C:\\D\xe9\xc4\x10\x1b[2J";
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  PutString(files, area_field::Name, name);
  PutString(files, area_field::Path, path);
  files[area_field::Attrib] = 0x01;
  WriteAll(home.path() / "FILES.RA", files);
  TerminfoWithoutLines noLines;
  ASSERT_TRUE(noLines.compiled) << "tic could not compile the terminfo entry";

  const struct {
    const char* what;
    const char* locale;  // LC_ALL; "" for none
    std::map<std::string, std::string> environment;
    const char* term;
    bool utf8;
    const char* enterLines;  // "": the frame is drawn without the set
    const char* leaveLines;
  } cases[] = {
      {"LC_ALL=C, xterm: ESC ( 0", "C", {}, "xterm-256color", false, "\x1b(0", "\x1b(B"},
      {"LC_ALL=C, screen: SO after ESC ) 0", "C", {}, "screen-256color", false, "\x0e", "\x0f"},
      {"LC_ALL=C, an entry without acsc", "C", {{"TERMINFO", noLines.directory.path().string()}},
       TerminfoWithoutLines::Name, false, "", ""},
      {"nothing set: the C locale", "", {}, "xterm-256color", false, "\x1b(0", "\x1b(B"},
      {"LANG=C.UTF-8 alone", "", {{"LANG", "C.UTF-8"}}, "xterm-256color", true, "", ""},
      {"LC_CTYPE=C.UTF-8 alone", "", {{"LC_CTYPE", "C.UTF-8"}}, "xterm-256color", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyOptions options;
    options.locale = c.locale;
    options.environment = c.environment;
    options.environment["RA"] = home.path().string();
    options.term = c.term;
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, options);
    ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]")) << terminal.ScreenText();
    const bool lines = c.utf8 || *c.enterLines != '\0';
    auto data = [&](const std::string& bytes) { return c.utf8 ? Shown(bytes) : ShownInAscii(bytes); };

    // The frame: the corners and tees of rows 2, 22 and 24, its lines.
    const struct {
      int column, row;
      char32_t line, plain;
    } frame[] = {
        {1, 2, U'┌', '+'},  {2, 2, U'─', '-'},  {40, 2, U'┐', '+'}, {41, 2, U'┌', '+'}, {80, 2, U'┐', '+'},
        {1, 3, U'│', '|'},  {41, 3, U'│', '|'}, {1, 22, U'├', '+'}, {40, 22, U'┴', '+'}, {80, 22, U'┤', '+'},
        {1, 24, U'└', '+'}, {79, 24, U'─', '-'}, {80, 24, U'┘', '+'},
    };
    for (const auto& cell : frame) {
      EXPECT_EQ(terminal.Glyph(cell.column, cell.row), lines ? cell.line : cell.plain) << cell.column << "," << cell.row;
    }
    EXPECT_EQ(Cells(terminal, 8, 2, 3), c.utf8 ? "►►►" : ">>>");
    EXPECT_EQ(Cells(terminal, 29, 2, 3), c.utf8 ? "◄◄◄" : "<<<");
    EXPECT_EQ(Cells(terminal, 12, 3, static_cast<int>(name.size())), data(name));
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(23).find(data(path)) != std::string::npos; }))
        << terminal.RowText(23);

    terminal.Send(keys::Tab);
    ASSERT_TRUE(terminal.WaitForText("NotFlags:"));
    EXPECT_EQ(terminal.Glyph(4, 3), lines ? U'┌' : U'+');
    EXPECT_EQ(terminal.Glyph(77, 4), lines ? U'│' : U'|');
    EXPECT_EQ(Cells(terminal, 7, 3, 2), c.utf8 ? "Nº" : "No");
    EXPECT_EQ(terminal.Glyph(14, 7), c.utf8 ? U'√' : U'v');
    EXPECT_EQ(Cells(terminal, 14, 4, static_cast<int>(name.size())), data(name));
    EXPECT_EQ(Cells(terminal, 14, 5, static_cast<int>(path.size())), data(path));
    terminal.Send("x");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("NotFlags:") == std::string::npos; }));
    terminal.Send(keys::Esc);
    ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
    terminal.Send("y");
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(terminal.bells(), 0);

    const std::string& output = terminal.Output();
    if (c.utf8) {
      EXPECT_NE(output.find("\xe2\x94\x8c"), std::string::npos) << "┌ in UTF-8";
    } else {
      EXPECT_EQ(BytesAbove7F(output), 0u);
    }
    if (*c.enterLines != '\0') {
      EXPECT_NE(output.find(c.enterLines), std::string::npos);
      EXPECT_GT(output.rfind(c.leaveLines), output.rfind(c.enterLines)) << "the terminal is left in its normal set";
    } else {
      EXPECT_EQ(output.find("\x1b(0"), std::string::npos);
      EXPECT_EQ(output.find('\x0e'), std::string::npos);
    }
  }
}

TEST(ScreenEndToEnd, OnATerminalThatIsNotUtf8StandardErrorIsAsciiToo) {
  TempDirectory home;
  const std::string ra = home.path().string() + "/caf\xc3\xa9\x1b[2J";
  PtyOptions options;
  options.locale = "C";
  options.environment["RA"] = ra;
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  EXPECT_EQ(terminal.Wait(), 1);
  // Every row at its full width, so that a line that wraps is found whole.
  std::string screen;
  for (int row = 1; row <= terminal.rows(); ++row) screen += Cells(terminal, 1, row, terminal.columns());
  EXPECT_NE(screen.find("Trouble on opening " + home.path().string() + "/caf???[2J\\CONFIG.RA."), std::string::npos)
      << terminal.ScreenText();
  EXPECT_NE(screen.find("quorvel: open " + home.path().string() + "/caf\\xC3\\xA9\\x1B[2J: no such directory"),
            std::string::npos)
      << terminal.ScreenText();
  EXPECT_EQ(BytesAbove7F(terminal.Output()), 0u);
}

// The demo home: 60 records, 51 in use, the last entry record 59.
struct ResizeSession {
  ResizeSession() {
    demo::WriteDemoRaSystem(home.path(), {});
    const std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
    AreaRecord record;
    std::copy_n(files.begin() + 58 * AreaRecordSize, AreaRecordSize, record.begin());
    lastPath = AreaPath(record);
    PtyOptions options;
    options.environment["RA"] = home.path().string();
    options.rows = 50;
    terminal.Start(QuorvelBinary, options);
  }

  // Entry 51 stands as the cursor bar on `row`, and the detail line of a
  // screen of `rows` rows ends with the end of its path.
  bool ShowsLastEntry(int row, int rows) {
    const std::string tail = lastPath.substr(lastPath.size() - 13);
    return terminal.WaitFor([&] {
      return Cells(terminal, 2, row, 10) == "  51   59 " && terminal.PcAttribute(2, row) == 0x0F &&
             terminal.RowText(rows - 2).find(tail) != std::string::npos &&
             Cells(terminal, 2, rows - 2, 6) == "Group ";
    });
  }

  TempDirectory home;
  std::string lastPath;
  PtyTerminal terminal;
};

TEST(ScreenEndToEnd, AResizeIsDrawnAtOnceWithTheCursorEntryInView) {
  ResizeSession s;
  PtyTerminal& terminal = s.terminal;
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  terminal.Send(keys::End);
  // 44 list rows: entries 8 to 51, the cursor on the last of them.
  ASSERT_TRUE(s.ShowsLastEntry(46, 50)) << terminal.ScreenText();

  // 80x50 to 80x25 with no key sent: the cursor entry is on the last list
  // row at once, the detail line shows it.
  terminal.Resize(25, 80);
  ASSERT_TRUE(s.ShowsLastEntry(21, 25)) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(25).substr(0, 14), " F1: Long Help");
  // Up moves within the view.
  terminal.Send(keys::Up);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.PcAttribute(2, 20) == 0x0F; }));
  terminal.Send(keys::Down);
  ASSERT_TRUE(s.ShowsLastEntry(21, 25));

  // Growing back: Top stays where it is, the cursor entry stays on its row.
  terminal.Resize(50, 80);
  ASSERT_TRUE(s.ShowsLastEntry(21, 50)) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForRowText(50, " F1: Long Help"));

  // A window open while the size changes is drawn again at the new size.
  terminal.Send(keys::Tab);
  ASSERT_TRUE(terminal.WaitForText("NotFlags:"));
  terminal.Resize(25, 80);
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.RowText(20).find("NotFlags:") != std::string::npos &&
           terminal.RowText(25).substr(0, 14) == " F1: Long Help" &&
           Cells(terminal, 4, 4, 9) == "\u2502 Name  :";
  })) << terminal.ScreenText();
  terminal.Send("x");
  ASSERT_TRUE(s.ShowsLastEntry(21, 25)) << terminal.ScreenText();

  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(terminal.bells(), 0);
}

// A prompt that stands while the terminal is made smaller or larger is
// drawn again at once at the new size, with what was typed into it and, for
// F10, its preview and the file base on the bottom row; no key is needed, and the answer
// keys then work as before.
TEST(ScreenEndToEnd, APromptStandsAgainAtOnceWhenTheTerminalShrinksOrGrows) {
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  PtyOptions options;
  options.environment["RA"] = home.path().string();
  options.rows = 43;
  options.columns = 132;
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  // The prompt row is the detail line, two rows above the bottom one.
  auto prompt = [&](int rows, const std::string& text, int cursorColumn) {
    return terminal.WaitFor([&, rows] {
      return terminal.rows() == rows && Cells(terminal, 2, rows - 2, static_cast<int>(text.size())) == text &&
             terminal.PcAttribute(2, rows - 2) == 0x1C && terminal.CursorRow() == rows - 2 &&
             terminal.CursorColumn() == cursorColumn && terminal.Glyph(terminal.columns(), rows - 2) == U'\u2502';
    });
  };
  const std::string fileBase = " File base: " + (home.path() / "FILEBASE").string();

  // F10's question over 51 areas added: shrunk to 80x25, grown to 132x43.
  terminal.Send("+");
  terminal.Send(keys::Enter);
  terminal.Send(keys::F10);
  const std::string question = "Save the new order of 51 areas ? (y/N)";
  ASSERT_TRUE(prompt(43, question, 41)) << terminal.ScreenText();
  for (const auto& [rows, columns] : {std::pair{25, 80}, {43, 132}}) {
    SCOPED_TRACE("F10 at " + std::to_string(columns) + "x" + std::to_string(rows));
    terminal.Resize(rows, columns);
    ASSERT_TRUE(prompt(rows, question, 41)) << terminal.ScreenText();
    EXPECT_TRUE(terminal.WaitForRowText(rows, fileBase)) << terminal.ScreenText();
    // The preview of the save stands above the question again.
    EXPECT_NE(terminal.ScreenText().find(" This save "), std::string::npos) << terminal.ScreenText();
    EXPECT_EQ(Cells(terminal, 3, 1, 27), "Quorvel for RA 2.5 Filebase");
    EXPECT_EQ(terminal.Glyph(1, rows - 1), U'\u2514');
  }
  terminal.Send("n");
  ASSERT_TRUE(terminal.WaitForRowText(43, " F1: Long Help")) << terminal.ScreenText();

  // The count prompt with "12" typed, then "3" and Enter: 123 empty areas.
  terminal.Send(keys::Backspace);
  terminal.Send("12");
  const std::string count = "Insert how many empty entries ? (up to 9948) 12";
  ASSERT_TRUE(prompt(43, count, 49)) << terminal.ScreenText();
  terminal.Resize(25, 80);
  ASSERT_TRUE(prompt(25, count, 49)) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForRowText(25, " F1: Long Help"));
  terminal.Resize(30, 100);
  ASSERT_TRUE(prompt(30, count, 49)) << terminal.ScreenText();
  terminal.Send("3");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitFor([&] { return Cells(terminal, 2, 28, 6) == "Group "; })) << terminal.ScreenText();

  // Find, its text typed so far, then a character more and Enter.
  terminal.Send(keys::F3);
  terminal.Send("#5");
  ASSERT_TRUE(prompt(30, "Find: #5", 10)) << terminal.ScreenText();
  terminal.Resize(25, 80);
  ASSERT_TRUE(prompt(25, "Find: #5", 10)) << terminal.ScreenText();
  terminal.Resize(43, 132);
  ASSERT_TRUE(prompt(43, "Find: #5", 10)) << terminal.ScreenText();
  terminal.Send("0");
  terminal.Send(keys::Enter);
  // The left pane's cursor on area 50, entry 43, on the last of the 37 list
  // rows of 43 rows: the cursor bar of an area taken into the new list.
  ASSERT_TRUE(terminal.WaitFor([&] {
    return Cells(terminal, 2, 39, 10) == "  43   50 " && terminal.PcAttribute(2, 39) == 0x08;
  })) << terminal.ScreenText();

  // The abort question, shrunk and grown, then y.
  terminal.Send(keys::Esc);
  ASSERT_TRUE(prompt(43, "Abort ? (Y/n)", 16)) << terminal.ScreenText();
  terminal.Resize(25, 80);
  ASSERT_TRUE(prompt(25, "Abort ? (Y/n)", 16)) << terminal.ScreenText();
  terminal.Resize(50, 90);
  ASSERT_TRUE(prompt(50, "Abort ? (Y/n)", 16)) << terminal.ScreenText();
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(terminal.bells(), 0);
}

// The layout a terminal of `columns` shows: both panes' corners and the
// active left pane's markers and title where the pane's width puts them,
// entry 1's name in each pane as far as its field holds it, the detail line
// with entry 1's path, and the hint row that ends one column before the
// last.
struct WideLayoutSeen {
  int columns, rows;
  int leftWidth, oldTitle, newTitle, leftName, rightName;
};

bool Shows(const PtyTerminal& terminal, const WideLayoutSeen& w, const std::string& name, const std::string& path) {
  const int right = w.leftWidth + 1;
  // After a name field: the pane's border, or the blanks of a wider pane.
  auto fieldEnd = [&](int column) {
    const char32_t glyph = terminal.Glyph(column, 3);
    return glyph == U'│' || glyph == U' ';
  };
  return terminal.columns() == w.columns && terminal.rows() == w.rows && terminal.Glyph(1, 2) == U'┌' &&
         terminal.Glyph(w.leftWidth, 2) == U'┐' && terminal.Glyph(right, 2) == U'┌' &&
         terminal.Glyph(w.columns, 2) == U'┐' && Cells(terminal, w.oldTitle - 4, 2, 4) == " ►►►" &&
         Cells(terminal, w.oldTitle, 2, 18) == " Old Area Listing " &&
         Cells(terminal, w.newTitle, 2, 18) == " New Area Listing " &&
         Cells(terminal, 12, 3, w.leftName) == name.substr(0, static_cast<std::size_t>(w.leftName)) &&
         Cells(terminal, right + 6, 3, w.rightName) == name.substr(0, static_cast<std::size_t>(w.rightName)) &&
         fieldEnd(12 + w.leftName) && fieldEnd(right + 6 + w.rightName) &&
         terminal.Glyph(w.leftWidth, 3) == U'│' && terminal.Glyph(w.columns, 3) == U'│' &&
         terminal.RowText(w.rows - 2).find(path) != std::string::npos && terminal.Glyph(w.columns, w.rows - 2) == U'│' &&
         terminal.RowText(w.rows).size() == static_cast<std::size_t>(w.columns - 1) &&
         terminal.RowText(w.rows).ends_with("F10: Save & Quit");
}

TEST(ScreenEndToEnd, AWideTerminalIsSpannedWholeAndAResizeToEightyAndBackIsDrawnAtOnce) {
  // Entry 1 gets a name of 40 characters and a path of 30 (whole on 80
  // columns too); it is added to the new list, and the left pane is active.
  const std::string name = "Programming: Turbo Pascal Units & Source";
  const std::string path = "C:\\FILES\\PROGRAMMING\\PASCAL\\";
  ASSERT_EQ(name.size(), 40u);
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  std::vector<std::uint8_t> files = ReadAll(home.path() / "FILES.RA");
  PutString(files, area_field::Name, name);
  PutString(files, area_field::Path, path);
  WriteAll(home.path() / "FILES.RA", files);

  PtyOptions options;
  options.environment["RA"] = home.path().string();
  options.rows = 43;
  options.columns = 132;
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  terminal.Send(" ");
  terminal.Send(keys::Enter);
  terminal.Send(keys::Home);

  const WideLayoutSeen wide{132, 43, 66, 24, 90, 40, 40};
  const WideLayoutSeen standard{80, 25, 40, 11, 51, 28, 33};
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, wide, name, path); })) << terminal.ScreenText();
  terminal.Resize(25, 80);
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, standard, name, path); })) << terminal.ScreenText();
  terminal.Resize(43, 132);
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, wide, name, path); })) << terminal.ScreenText();

  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(terminal.bells(), 0);
}

}  // namespace
}  // namespace quorvel

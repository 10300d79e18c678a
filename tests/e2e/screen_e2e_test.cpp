// The built program under a pseudo-terminal: names and paths that hold
// control bytes reach the terminal only as glyphs, and a resize is drawn at
// once with the cursor entry in view and on the detail line.

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace quorvel

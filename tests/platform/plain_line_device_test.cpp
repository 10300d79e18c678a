/*
 * Writes to a TextConsole over a PlainLineDevice and compares the text that arrives in a pipe. The
 * device turns screen rows into plain lines: a row goes out once, without its trailing blanks, and
 * what is still unprinted follows on Restore. Printed holds the order this needs: write, flush,
 * restore, close the writing end, then read. The last two tests leave that path, for a key read
 * that ends the program and for a pipe whose reader is gone.
 */
#include "platform/plain_line_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

#include "platform/program_exit.h"
#include "platform/text_console.h"

namespace quorvel {
namespace {

// Runs `write` on a console over a plain-line device printing into a pipe,
// restores it, and returns what was printed.
std::string Printed(const std::function<void(TextConsole&)>& write) {
  // The pipe is read only after all writing is done, on the same thread. Output larger than the
  // pipe's buffer would block the write for good, so the cases must stay small.
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  {
    PlainLineDevice device(ends[1]);
    TextConsole console(device);
    write(console);
    console.Flush();
    device.Restore(console.screen());
    device.Restore(console.screen());  // a second restore prints nothing more
  }
  // read reports the end of the data only when no writing end is open. Without this close the loop
  // below would wait forever.
  close(ends[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  return out;
}

TEST(PlainLineDevice, PrintsEachRowOnceInOrder) {
  const struct {
    const char* what;
    std::function<void(TextConsole&)> write;
    std::string printed;
  } cases[] = {
      {"line ends; trailing blanks trimmed", [](TextConsole& c) { c.WriteText("one   \r\ntwo\r\n"); }, "one\ntwo\n"},
      {"the last row without a line end comes at the end", [](TextConsole& c) { c.WriteText("a\r\nb"); }, "a\nb\n"},
      {"bells print nothing; glyphs in UTF-8",
       [](TextConsole& c) {
         c.WriteText("\a");
         // WriteChar puts the glyph of a code on the screen even below 32: 16 and 27 become arrows
         // here, while the "\a" sent through WriteText leaves nothing.
         c.WriteChar(16);
         c.WriteChar(196);
         c.WriteChar(27);
         c.WriteLineEnd();
       },
       "►─←\n"},
      {"a carriage return rewrites the row before it is printed",
       [](TextConsole& c) { c.WriteText("10%\r20%\r\n"); }, "20%\n"},
      {"a wrap after column 80 prints the full row",
       [](TextConsole& c) { c.WriteText(std::string(85, 'x')); }, std::string(80, 'x') + "\nxxxxx\n"},
      {"a cleared screen starts a new page; nothing printed comes again",
       [](TextConsole& c) {
         c.WriteText("old\r\n");
         c.ClearScreen();
         c.WriteText("new\r\n");
       },
       "old\nnew\n"},
      {"rows drawn with cursor moves come at the end, down to the cursor",
       [](TextConsole& c) {
         // The column comes first, then the row: four blanks stand before "third", and the
         // untouched row 2 comes out as an empty line.
         c.MoveTo(5, 3);
         c.WriteText("third");
         c.MoveTo(1, 1);
         c.WriteText("first");
         // Rows are printed down to the cursor's row, so the cursor goes back to row 3 after the
         // writing in row 1.
         c.MoveTo(1, 3);
       },
       "first\n\n    third\n"},
      {"nothing written prints nothing", [](TextConsole&) {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printed(c.write), c.printed) << c.what;
  }
}

TEST(PlainLineDevice, ScrollingPrintsEveryLineOnce) {
  std::string expected;
  for (int i = 1; i <= 60; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(Printed([](TextConsole& c) {
              // 60 lines on a 25-row screen scroll many times, and a row must be neither lost nor
              // printed again when it moves up.
              for (int i = 1; i <= 60; ++i) {
                c.WriteText("line ");
                c.WriteNumber(static_cast<std::uint32_t>(i));
                c.WriteLineEnd();
              }
            }),
            expected);
  // A wrap on the bottom row scrolls as well.
  EXPECT_EQ(Printed([](TextConsole& c) {
              c.MoveTo(1, 25);
              // The 80 letters fill row 25, and "z" wraps and scrolls. The 24 empty rows above
              // come out first, as 24 line ends.
              c.WriteText(std::string(80, 'w') + "z");
            }),
            std::string(24, '\n') + std::string(80, 'w') + "\nz\n");
}

TEST(PlainLineDevice, AKeyReadEndsTheProgramWithAClearMessage) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  PlainLineDevice device(ends[1]);
  TextConsole console(device);
  EXPECT_EQ(device.Rows(), 25);
  EXPECT_EQ(device.Columns(), 80);
  try {
    // The key read must leave by exception; the next line runs only if it returns.
    console.ReadKeyCode();
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code(), 254);
    EXPECT_EQ(exit.message(), "quorvel: no terminal to read keys from: run quorvel in a terminal");
  }
  close(ends[0]);
  close(ends[1]);
}

TEST(PlainLineDevice, AClosedPipeIsReportedByPresent) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the reading end closed before anything is written, the first write to the pipe fails.
  close(ends[0]);
  PlainLineDevice device(ends[1]);  // ignores SIGPIPE: the write fails with EPIPE
  TextConsole console(device);
  console.WriteText("gone\r\n");
  // The error has to surface here: an exception from WriteText above would fail the test.
  EXPECT_THROW(console.Flush(), FatalError);
  close(ends[1]);
}

}  // namespace
}  // namespace quorvel

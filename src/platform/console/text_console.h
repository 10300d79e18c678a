#pragma once
// The PC text console: every write lands in the screen buffer with the DOS
// semantics (bell, backspace, carriage return, line feed, wrap after the
// last column, scroll at the bottom); the device shows the buffer and
// delivers keys. The screen is as wide as the display, 80 columns at least.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/console_device.h"
#include "platform/console/screen_buffer.h"

namespace quorvel {

class TextConsole {
 public:
  explicit TextConsole(ConsoleDevice& device);

  // Attribute of every write and clear: background * 16 + foreground, bit 7 blink.
  std::uint8_t CurrentAttr = 7;
  // True: writes are buffered and shown before each key read and about 20
  // times a second while work goes on. False: each character is shown as it
  // is written. The screen looks the same either way.
  bool FastScreen = true;

  void ClearScreen();
  // A position off the screen leaves the cursor where it is.
  void MoveTo(int column, int row);
  void ClearToLineEnd();
  int CursorColumn() const { return screen_.cursorColumn; }
  int CursorRow() const { return screen_.cursorRow; }

  // Right-aligned in a field of `width`: blanks first when the width exceeds
  // the length; width 0 adds none. Text is code-page-437 bytes; the
  // program's own texts use 7, 8, 10 and 13 as bell, backspace, line feed
  // and carriage return.
  void WriteText(std::string_view text, int width = 0);
  // As WriteText, for bytes read from RA's files (names, paths): every byte
  // shows its code-page-437 glyph, 7, 8, 10 and 13 included, so data never
  // rings the bell or moves the cursor. Its cells are marked as data (the
  // padding blanks are not): on a terminal that is not UTF-8 a data byte
  // that is not printable ASCII shows as '?', never as a line of the frame.
  void WriteData(std::string_view bytes, int width = 0);
  void WriteChar(std::uint8_t ch, int width = 0);
  void WriteNumber(std::uint32_t value, int width = 0);
  void WriteLineEnd();

  // A key without a character code gives 0, and the next call its scan code.
  std::uint8_t ReadKeyCode();
  bool KeyWaiting();
  // One typed line of at most 126 characters, echoed at the cursor.
  std::string ReadLine();
  // While ReadLine reads: the line as typed so far, for a screen laid out
  // anew meanwhile; empty otherwise.
  const std::string& LineSoFar() const { return lineSoFar_; }

  void SetCursorShape(CursorShape shape);
  // Rows on screen minus one, read from the display each time; the screen
  // takes the display's size then, its width with it.
  int LastRow();
  // The screen's width, read from the display each time as LastRow does:
  // the display's columns, 80 at least.
  int Columns();

  // Shows whatever is still buffered.
  void Flush();
  const ScreenBuffer& screen() const { return screen_; }
  ConsoleDevice& device() { return device_; }

  // While a save runs it must reach its end: Ctrl-Break and termination
  // signals wait until it is over, a suspension (Ctrl-Z) is dropped, and
  // writes to a terminal that has gone away are dropped instead of being
  // fatal.
  // While one exists, a change of the display's size during a key wait
  // calls `redraw` to lay the screen out anew and shows the result at once;
  // the wait for the key goes on. Without one the last screen is shown again
  // as it was. The same happens when the program is continued after a
  // suspension, for the display may have a new size then and the shell has
  // written over it.
  class RedrawOnSizeChange {
   public:
    RedrawOnSizeChange(TextConsole& console, std::function<void()> redraw);
    ~RedrawOnSizeChange();
    RedrawOnSizeChange(const RedrawOnSizeChange&) = delete;
    RedrawOnSizeChange& operator=(const RedrawOnSizeChange&) = delete;

   private:
    TextConsole& console_;
    std::function<void()> previous_;
  };

  // A SIGTERM that came during uninterruptible work, kept for after the
  // closing banner: ends the program with 143 now. Does nothing when none
  // came.
  void ActOnDeferredTermination();

  class Uninterruptible {
   public:
    explicit Uninterruptible(TextConsole& console);
    ~Uninterruptible();
    // Call once the work is done. A Ctrl-Break that came meanwhile has
    // nothing left to stop and is dropped, and so is a Ctrl-Z or a SIGTSTP;
    // a hang-up that came meanwhile is acted on now, a SIGTERM once the
    // closing banner is written (ActOnDeferredTermination).
    void End();
    Uninterruptible(const Uninterruptible&) = delete;
    Uninterruptible& operator=(const Uninterruptible&) = delete;

   private:
    TextConsole& console_;
    bool ended_ = false;
  };

 private:
  void CheckInterrupts();
  void Write(std::string_view bytes, int width, bool data);
  // A data byte is always put as a glyph; the program's own 7, 8, 10 and 13
  // act on the cursor instead.
  void PutByte(std::uint8_t byte, bool data);
  void SizeChanged();
  // The screen takes the display's size now (within its limits).
  void FollowDisplaySize();
  void LineFeed();
  void Shown();
  void AfterWrite();
  [[noreturn]] void ActOnBreak();
  // Ctrl-Z: the device gives the terminal back and the program stops until
  // it is continued; the next key wait then lays the screen out anew.
  void Suspend();

  ConsoleDevice& device_;
  ScreenBuffer screen_;
  bool havePendingScan_ = false;
  std::uint8_t pendingScan_ = 0;
  std::string previousLine_;
  std::string lineSoFar_;
  int uninterruptible_ = 0;
  int deferredTermination_ = 0;  // a signal number held until after the closing banner
  bool deviceGone_ = false;
  std::chrono::steady_clock::time_point lastShown_;
  std::function<void()> redrawOnSizeChange_;
};

}  // namespace quorvel

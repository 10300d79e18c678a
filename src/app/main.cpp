// quorvel: re-orders the file areas of an RA file base.

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/driver.h"
#include "app/program_state.h"
#include "app/usage.h"
#include "platform/console/terminal/console_device_factory.h"
#include "platform/console/terminal/terminal_charset.h"
#include "platform/files/dos_files.h"
#include "platform/program_environment.h"
#include "platform/files/host/real_host_files.h"
#include "platform/console/terminal/terminal_safe_text.h"
#include "platform/console/text_console.h"

// Exit code when the program cannot run on this terminal at all.
constexpr int NoUsableTerminal = 254;

int main(int argc, char** argv, char** envp) {
  using namespace quorvel;
  // --help and --version answer before the terminal or any file is touched.
  if (const std::optional<std::string> answer = InformationAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }

  // The terminal shows what the locale's character type says, as it does
  // for curses programs: UTF-8, or else ASCII with the frame in the
  // terminal's line-drawing set. Every other category stays "C", so numbers,
  // names and the system's messages read the same whatever the locale.
  std::setlocale(LC_CTYPE, "");
  const TerminalCharset charset = LocaleCharset();

  if (const std::string missing = MissingTerminal(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return NoUsableTerminal;
  }
  std::unique_ptr<ConsoleDevice> device = MakeConsoleDevice(charset);
  std::string why;
  if (!TerminalLargeEnough(*device, &why)) {
    device->Restore(ScreenBuffer(1));
    std::fprintf(stderr, "%s\n", why.c_str());
    return NoUsableTerminal;
  }

  TextConsole console(*device);
  RealHostFiles host;
  const ProgramEnvironment environment = ProgramEnvironment::FromProcess(argc, argv, envp);
  DosFiles files(host, environment);
  ProgramState state{console, files, environment};

  ExitReport report;
  try {
    report = RunAndReport(state);
  } catch (const std::exception& unexpected) {
    report = ExitReport{1, std::string("quorvel: internal error: ") + unexpected.what()};
  }
  device->Restore(console.screen());
  // The line may hold names and paths from RA's files: shown, never obeyed.
  if (!report.errorLine.empty()) {
    std::fprintf(stderr, "%s\n", EscapedForTerminal(report.errorLine, charset).c_str());
  }
  return report.code;
}

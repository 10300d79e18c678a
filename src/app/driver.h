#pragma once
// The program's entry and exit: start-up with its banner and progress line,
// the command loop, and the shut-down with the closing banner.

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "app/program_state.h"

namespace quorvel {

inline constexpr char BannerLine1[] = "Interactive Quorvel 1.3";
inline constexpr char BannerLine2[] = "for RA 2.5 type Filebase";

// Start-up, the command loop when start-up returned 0, and the shut-down.
// Returns the exit code of a normal end (0); every other end is an exception.
int RunProgram(ProgramState& state);

// How the program ended: the exit code and the line for standard error.
struct ExitReport {
  int code = 0;
  std::string errorLine;
};
// RunProgram, with every early end turned into its report: a fatal error
// leaves its "Runtime error" line on the console. main and whole-program
// tests both end through here.
ExitReport RunAndReport(ProgramState& state);

// What StartUp returns besides 0 (go on to the command loop) and -1
// (FILES.RA holds no area in use): a save that a stop left unfinished was
// completed instead.
inline constexpr std::int16_t SaveCompleted = 1;
std::int16_t StartUp(ProgramState& state);
// Clears FastScreen for the BIOS switch; returns the command line, whose RA
// home StartUp takes over the environment's.
CommandLine ParseCommandLine(ProgramState& state);
void ShutDown(ProgramState& state);

}  // namespace quorvel

// Runs the huemimic command: loads the plug-in and the sources, runs the
// script, then writes its clip's frames or its description. This is the one
// place where errors become a line on standard error and an exit status.
#pragma once

#include "frameserver/cli/command_line.h"

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitUsageError = 2;

// Each prints every failure as one "huemimic: ..." line and returns the exit status.
// The whole command: parses the command line, then carries it out.
int RunCommandLine(int argc, const char* const* argv);
// A parsed command line: help, version, a usage error, a tool or a run.
int RunCommand(const CommandLine& command);
// Runs the script and writes its frames or its description.
int RunHuemimic(const CommandOptions& options);
// --picture and --distance look at histogram files only: no script, no plug-in.
int RunHistogramTool(const CommandLine& command);

// "width: 640\nheight: 360\npixel_type: YV12\nframes: 50\nfps: 25/1 (25.000)\n"
std::string DescribeClip(const avs25::VideoInfo& vi);

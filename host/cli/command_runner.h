// Runs the huemimic command: loads the plug-in and the sources, runs the
// script, then writes its clip's frames or its description. This is the one
// place where errors become a line on standard error and an exit status.
#pragma once

#include "host/cli/command_line.h"

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitUsageError = 2;

// Prints every failure as one "huemimic: ..." line and returns the exit status.
int RunHuemimic(const CommandOptions& options);

// "width: 640\nheight: 360\npixel_type: YV12\nframes: 50\nfps: 25/1 (25.000)\n"
std::string DescribeClip(const VideoInfo& vi);

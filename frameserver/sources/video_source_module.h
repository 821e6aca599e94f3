// VideoSource lives, with FFMS2 and FFmpeg's libraries, in a module of its
// own (libhuemimic_video.so) that is loaded on the first call: loading
// FFmpeg costs every run tens of milliseconds, and most scripts never
// decode a video. The module is found where the plug-in is.
#pragma once

#include "plugin/host_interface.h"

// The file name of the module, and its one entry point: a C function that
// returns VideoSource's creator.
inline constexpr const char* kVideoSourceModuleName = "libhuemimic_video.so";
inline constexpr const char* kVideoSourceModuleEntry = "HuemimicVideoSourceCreator";
using VideoSourceModuleEntry = avs25::ApplyFunc (*)();

// VideoSource(path, ...): loads the module once, then calls its creator.
avs25::AVSValue CreateVideoSourceFromModule(avs25::AVSValue args, void* user_data,
                                            avs25::IScriptEnvironment* env);

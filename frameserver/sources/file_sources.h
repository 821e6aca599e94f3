// The host's sources of frames from files: Y4MSource, VideoSource, RawSource.
#pragma once

class ScriptEnvironment;
struct StreamReading;

// Y4MSource(path, frames)                       "s[frames]i"
// VideoSource(path, pixel_type, track, cache)    "s[pixel_type]s[track]i[cache]b"
// RawSource(path, width, height, pixel_type, fps_num, fps_den, frames)
//                                                "sii[pixel_type]s[fps_num]i[fps_den]i[frames]i"
// `streams`, when set, is how Y4MSource and RawSource read streams; it must outlive every
// script that calls the sources.
void RegisterFileSources(ScriptEnvironment& env, const StreamReading* streams = nullptr);

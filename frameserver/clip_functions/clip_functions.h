// The clip functions of scripts, with AviSynth+'s names, arguments and edge
// rules: Trim, Crop, SelectEvery, Reverse, Loop, UnalignedSplice and
// AlignedSplice (which the script's '+' and '++' call). They touch no file.
#pragma once

class ScriptEnvironment;

// Loop with a negative count repeats its frames as AviSynth+ does: up to
// this many frames in all (about 4.6 days at 25 fps).
inline constexpr int kLoopForeverFrames = 10000000;

void RegisterClipFunctions(ScriptEnvironment& env);

// How messages name a clip, and the frame-rate arithmetic the clip
// functions share.
#pragma once

#include <string>

#include "plugin/host_interface.h"

// "640x480 YV12, 25/1 fps, 100 frames".
std::string ClipProperties(const avs25::VideoInfo& vi);

// The clip's rate times multiplier / divisor, reduced, and scaled to fit 31
// bits as AviSynth+'s VideoInfo::MulDivFPS does, so that both give the same rate.
void MultiplyFrameRate(avs25::VideoInfo& vi, unsigned multiplier, unsigned divisor);

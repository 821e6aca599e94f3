// VapourSynth nodes and frames held by the adapter, released when the handle
// goes out of scope (also when a creator unwinds).
#pragma once

#include <memory>

#include "VapourSynth4.h"

namespace vapoursynth {

struct NodeRelease {
    const VSAPI* vsapi;
    void operator()(VSNode* node) const { vsapi->freeNode(node); }
};
using NodeRef = std::unique_ptr<VSNode, NodeRelease>;

struct FrameRelease {
    const VSAPI* vsapi;
    void operator()(const VSFrame* frame) const { vsapi->freeFrame(frame); }
};
using FrameRef = std::unique_ptr<const VSFrame, FrameRelease>;

}  // namespace vapoursynth

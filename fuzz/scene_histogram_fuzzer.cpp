// The scene histogram file reader on arbitrary bytes. A file that reads must
// hold contiguous scenes from frame 0, blocks of one kind and depth; it is
// written back and read again (the same scenes, and each block exactly as the
// ordinary reader reads the ordinary writer's file of its histogram, to the
// digits printed), and the scenes read as cuts are the scenes read with their
// histograms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "histogram/deep_histogram_file.h"
#include "histogram/deep_polar_histogram_file.h"
#include "scene_checks.h"
#include "scenes/scene_histogram_file.h"
#include "tests/support/histogram_file_texts.h"
#include "written_histograms.h"

namespace {

std::vector<SceneHistogram> Read(const std::string& text) {
    std::istringstream in(text);
    return ReadSceneHistograms(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SceneHistogram> blocks;
    try {
        blocks = Read(text);
    } catch (const SceneListInputError& error) {
        RequireSceneRefusal(error, "no scene in the file");
        return 0;
    }
    SceneList scenes;
    for (const SceneHistogram& block : blocks) scenes.push_back(block.scene);
    RequireContiguousScenes(scenes);
    for (const SceneHistogram& block : blocks) {
        if (block.histogram.kind != blocks[0].histogram.kind) std::abort();
        if (block.histogram.Bits() != blocks[0].histogram.Bits()) std::abort();
    }

    std::ostringstream out;
    SceneHistogramWriter writer(out);
    for (const SceneHistogram& block : blocks) writer.Write(block);
    const std::vector<SceneHistogram> again = Read(out.str());
    if (again.size() != blocks.size()) std::abort();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const HistogramFile& block = blocks[k].histogram;
        if (!(again[k].scene == blocks[k].scene)) std::abort();
        if (!SameHistogramFile(again[k].histogram,
                               ReadHistogramFileAs(OrdinaryHistogramText(block), block.kind)))
            std::abort();
        if (block.kind == HistogramFileKind::kPolar) {
            RequireReadBack(block.Polar().luma, again[k].histogram.Polar().luma);
            RequireReadBack(block.Polar().chroma.Cells(), again[k].histogram.Polar().chroma.Cells());
        } else {
            for (std::size_t c = 0; c < 3; ++c)
                RequireReadBack(block.Channels().channels[c], again[k].histogram.Channels().channels[c]);
        }
    }

    std::istringstream cuts(text);
    if (!(ReadSceneCuts(cuts) == scenes)) std::abort();
    return 0;
}

// One conversion between two layouts through a zimg graph: the filter behind
// ConvertBits and the ConvertTo* functions. The graphs are built once, in the
// constructor, and only read afterwards, so workers may ask for frames at
// once; each call has its own scratch memory.
#pragma once

#include <zimg.h>

#include <memory>
#include <vector>

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

// The ends of a conversion: the colour of each side (family, matrix, range,
// chroma location; zimg's width, height, depth and subsampling are the
// clips'), whether the frames are two fields, and the graph's parameters.
struct ConversionPlan {
    zimg_image_format in;
    zimg_image_format out;
    zimg_graph_builder_params params;
    bool fields = false;
};

// A zimg image format of the clip's size and layout, with zimg's defaults
// elsewhere (VapourSynth's: RGB full range, YUV limited, chroma at the
// left when subsampled and centred otherwise). RGB32 is planar R, G, B here.
zimg_image_format ImageFormatOf(const avs25::VideoInfo& vi);

// The parameters VapourSynth's resize passes for a filter: its CPU choice,
// the filter for luma and chroma alike.
zimg_graph_builder_params GraphParameters(zimg_resample_filter_e filter, double param_a, double param_b,
                                          zimg_dither_type_e dither);

class ZimgConversion final : public avs25::GenericVideoFilter, public DescribedClip {
public:
    // Raises std::runtime_error with zimg's reason when it cannot build the
    // graph.
    ZimgConversion(avs25::PClip child, const avs25::VideoInfo& out_vi, const ConversionPlan& plan,
                   VideoDescription description);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    const VideoDescription& Description() const override { return description_; }

private:
    struct GraphFree {
        void operator()(zimg_filter_graph* graph) const { zimg_filter_graph_free(graph); }
    };
    using Graph = std::unique_ptr<zimg_filter_graph, GraphFree>;

    // One graph for a progressive frame, or the top field's and the bottom's.
    std::vector<Graph> graphs_;
    std::size_t tmp_bytes_ = 0;      // zimg's own, for the larger graph
    std::size_t scratch_bytes_ = 0;  // with RGB32's planes, unpacked and to pack
    const VideoDescription description_;
};

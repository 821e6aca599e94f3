// The filter behind UnalignedSplice and AlignedSplice (and the script's '+'
// and '++'): the clips' frames one clip after another. Our clips have no
// audio, so the two splices are the same.
#pragma once

#include <vector>

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

class Splice final : public avs25::IClip, public DescribedClip {
public:
    // The clips must agree in size, format and rate (the creator checks);
    // the result has the first clip's VideoInfo and the sum of the lengths.
    Splice(std::vector<avs25::PClip> clips, const avs25::VideoInfo& vi);

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    bool GetParity(int n) override;
    void GetAudio(void*, std::int64_t, std::int64_t, avs25::IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const avs25::VideoInfo& GetVideoInfo() override { return vi_; }
    const VideoDescription& Description() const override { return description_; }

private:
    struct Part {
        int clip;
        int frame;
    };
    // The clip and its frame behind frame n, clamped to the result.
    Part PartOf(int n) const;

    std::vector<avs25::PClip> clips_;
    std::vector<int> starts_;  // the result's first frame of each clip
    avs25::VideoInfo vi_;
    VideoDescription description_;
};

// The tags every clip holds; a tag on which they differ is unknown, but for
// interlacing: clips that differ in it make a stream of mixed interlacing
// whose frames keep their clips' tags (unknown when one clip's is).
VideoDescription JoinedDescription(const std::vector<VideoDescription>& descriptions,
                                   const std::vector<int>& starts);

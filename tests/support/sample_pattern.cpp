/*
 * Computes ramp-and-noise samples as a pure function of frame, plane and position. NoisyRamp
 * returns a function giving one byte at a time, and the clip's source builds a new frame from it
 * on each request. Since no random generator is advanced, the order of requests does not change
 * the samples.
 */
#include "tests/support/sample_pattern.h"

#include <cstdint>

#include "tests/support/fake_clip.h"

using namespace avs25;

namespace {

// Each step can be undone (both multipliers are odd), so different inputs give different results.
std::uint32_t Hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    return value ^ (value >> 16);
}

class NoisyRampSource final : public FakeClip, public DescribedClip {
public:
    NoisyRampSource(IScriptEnvironment* env, const VideoInfo& vi, const VideoDescription& description)
        : FakeClip(vi), env_(env), description_(description) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment*) override {
        return MakeFrame(env_, vi_, NoisyRamp(vi_, n));
    }
    const VideoDescription& Description() const override { return description_; }

private:
    IScriptEnvironment* const env_;
    const VideoDescription description_;
};

}  // namespace

SampleFunction NoisyRamp(const VideoInfo& vi, int frame) {
    const int bytes = vi.ComponentSize();
    const std::uint32_t mask = (1U << vi.BitsPerComponent()) - 1;
    return [bytes, mask, frame](int plane, int x, int y) {
        // Here x counts bytes: with two-byte samples, 6 and 7 are the low and high bytes of sample
        // 3.
        const int sample = x / bytes;
        const std::uint32_t noise =
            Hash(static_cast<std::uint32_t>(frame * 7919 + plane * 104729 + y * 613 + sample));
        // At 8 bits the ramp factor is 5 and the noise 0 to 63. Sample 1 of row 0 has 977 * 5 =
        // 4885, which is 21 modulo 256, so it lands between 21 and 84.
        const std::uint32_t value =
            (static_cast<std::uint32_t>(sample * 977 + y * 331) * (mask / 61 + 1) + (noise & (mask / 4))) &
            mask;
        return static_cast<std::uint8_t>(bytes == 2 && x % 2 == 1 ? value >> 8 : value & 0xFF);
    };
}

PClip NoisyRampClip(IScriptEnvironment* env, const VideoInfo& vi, const VideoDescription& description) {
    return PClip(new NoisyRampSource(env, vi, description));
}

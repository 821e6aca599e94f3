// A plane of 16-bit samples for the tests of deep-sample code: rows of
// `width` samples with a gap of `gap` samples after each, the gap filled
// with a marker that no test writes, so a loop that strays into it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "core/deep_plane_view.h"

class DeepPlane {
public:
    static constexpr std::uint16_t kGapMarker = 0xA5A5;

    DeepPlane(int width, int height, int gap = 3)
        : width_(width),
          height_(height),
          stride_(width + gap),
          samples_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), kGapMarker) {}

    std::uint16_t& At(int x, int y) { return samples_[static_cast<std::size_t>(y * stride_ + x)]; }
    std::uint16_t At(int x, int y) const { return samples_[static_cast<std::size_t>(y * stride_ + x)]; }

    void Fill(const std::function<std::uint16_t(int x, int y)>& sample) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) At(x, y) = sample(x, y);
        }
    }
    void FillRandom(int bits, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> level(0, (1 << bits) - 1);
        Fill([&](int, int) { return static_cast<std::uint16_t>(level(random)); });
    }

    DeepPlaneView View() const {
        return {samples_.data(), static_cast<std::ptrdiff_t>(stride_ * sizeof(std::uint16_t)), width_,
                height_};
    }
    WritableDeepPlaneView Writable() {
        return {samples_.data(), static_cast<std::ptrdiff_t>(stride_ * sizeof(std::uint16_t)), width_,
                height_};
    }

    // True when every gap sample still holds the marker.
    bool GapsIntact() const {
        for (int y = 0; y < height_; ++y) {
            for (int x = width_; x < stride_; ++x) {
                if (At(x, y) != kGapMarker) return false;
            }
        }
        return true;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<std::uint16_t> samples_;
};

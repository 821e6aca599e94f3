// One plane of 16-bit samples (9 to 16 significant bits, the low ones of each
// sample), as the computation sees it. The pitch is in bytes, as the hosts
// give it; the width is in samples. The rest of each pitch is not ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename Sample>
struct BasicDeepPlaneView {
    Sample* data = nullptr;
    std::ptrdiff_t pitch = 0;  // bytes from one row to the next
    int width = 0;             // samples per row
    int height = 0;

    Sample* Row(int y) const {
        using Byte = std::conditional_t<std::is_const_v<Sample>, const unsigned char, unsigned char>;
        return reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(data) + y * pitch);
    }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

using DeepPlaneView = BasicDeepPlaneView<const std::uint16_t>;
using WritableDeepPlaneView = BasicDeepPlaneView<std::uint16_t>;

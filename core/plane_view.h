// One plane of a frame as the computation sees it: where its first row
// starts, the distance from one row to the next, and the bytes of each row
// that belong to the picture. The rest of each pitch is not ours to touch.
#pragma once

#include <cstddef>
#include <cstdint>

template <typename Byte>
struct BasicPlaneView {
    Byte* data = nullptr;
    std::ptrdiff_t pitch = 0;
    int row_size = 0;
    int height = 0;

    Byte* Row(int y) const { return data + y * pitch; }
    bool IsEmpty() const { return row_size <= 0 || height <= 0; }
};

using PlaneView = BasicPlaneView<const std::uint8_t>;
using WritablePlaneView = BasicPlaneView<std::uint8_t>;

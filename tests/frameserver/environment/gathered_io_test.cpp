/*
 * Checks how AdvanceSpans moves a list of spans past the bytes a short transfer has already
 * handled. Each row gives a byte count and the span, remaining length and offset expected
 * afterwards.
 */
#include "frameserver/environment/gathered_io.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

TEST(AdvanceSpans, GoesOnWhereAShortTransferStopped) {
    struct Row {
        const char* name;
        std::size_t done;
        std::size_t first;      // expected index of the next span
        std::size_t left;       // expected bytes left in it
        std::ptrdiff_t offset;  // expected start of it within its span
    };
    // Spans of 4, 0, 3 and 5 bytes.
    const Row rows[] = {
        {"nothing done", 0, 0, 4, 0},
        {"inside the first", 1, 0, 3, 1},
        {"the first whole, the empty one passed too", 4, 2, 3, 0},
        {"into the third", 6, 2, 1, 2},
        {"across two spans into the last", 8, 3, 4, 1},
        {"everything", 12, 4, 0, 0},
    };
    for (const Row& row : rows) {
        char bytes[12] = {};
        // The empty span shares its address with the third. With 6 bytes done, 4 + 0 + 2 are used
        // up, leaving 1 byte at offset 2 of the third.
        std::vector<iovec> spans = {{bytes, 4}, {bytes + 4, 0}, {bytes + 4, 3}, {bytes + 7, 5}};
        const std::vector<iovec> before = spans;
        std::size_t first = 0;
        AdvanceSpans(spans, &first, row.done);
        ASSERT_EQ(first, row.first) << row.name;
        // With all 12 bytes done first is 4, one past the last span.
        if (first == spans.size()) continue;
        EXPECT_EQ(spans[first].iov_len, row.left) << row.name;
        EXPECT_EQ(static_cast<char*>(spans[first].iov_base) - static_cast<char*>(before[first].iov_base),
                  row.offset)
            << row.name;
    }
}

}  // namespace

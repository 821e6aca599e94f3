/*
 * Resumes a part-done transfer by editing the span list in place.
 */
#include "frameserver/environment/gathered_io.h"

#include <cstdint>

void AdvanceSpans(std::vector<iovec>& spans, std::size_t* first, std::size_t done) {
    while (*first < spans.size() && done >= spans[*first].iov_len) done -= spans[(*first)++].iov_len;
    if (done > 0 && *first < spans.size()) {
        // Spans of 4 and 6 bytes, 7 done: the second keeps its last 3.
        spans[*first].iov_base = static_cast<std::uint8_t*>(spans[*first].iov_base) + done;
        spans[*first].iov_len -= done;
    }
}

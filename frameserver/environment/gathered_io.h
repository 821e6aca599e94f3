// What every gathered read and write of the host shares: how many spans one
// readv/writev may take, and how to go on after a short transfer.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <vector>

#ifdef IOV_MAX
inline constexpr std::size_t kMaxSpansPerCall = IOV_MAX;
#else
inline constexpr std::size_t kMaxSpansPerCall = 1024;
#endif

// Moves *first past the `done` bytes that a transfer starting at spans[*first]
// moved: whole spans are passed, and one left part-done starts where it stopped.
void AdvanceSpans(std::vector<iovec>& spans, std::size_t* first, std::size_t done);

// Moves the spans with `transfer(const iovec* from, int count)`, a readv- or
// writev-like call giving the bytes it moved or -1 with errno, until every
// span is done: empty spans are passed, interrupted calls retried, and each
// call's bytes handed to `moved`, which returns false to stop there (an end
// of file, say). 0, or the errno of a failed call.
template <class Transfer, class Moved>
int TransferSpans(std::vector<iovec>& spans, Transfer transfer, Moved moved) {
    std::size_t first = 0;
    while (first < spans.size()) {
        if (spans[first].iov_len == 0) {
            ++first;
            continue;
        }
        const int count = static_cast<int>(std::min(spans.size() - first, kMaxSpansPerCall));
        const ssize_t done = transfer(&spans[first], count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!moved(static_cast<std::size_t>(done))) break;
        // A short transfer ends inside a span: go on from there.
        AdvanceSpans(spans, &first, static_cast<std::size_t>(done));
    }
    return 0;
}

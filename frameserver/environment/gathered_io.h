// What every gathered read and write of the host shares: how many spans one
// readv/writev may take, and how to go on after a short transfer.
#pragma once

#include <sys/uio.h>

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

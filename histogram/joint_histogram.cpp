/*
 * Totals and compares sparse histograms. Equality goes through the occupied bins position by
 * position, so both lists must keep the same order.
 */
#include "histogram/joint_histogram.h"

std::uint64_t JointHistogram::Total() const {
    std::uint64_t total = 0;
    for (const JointBin& bin : occupied) total += bin.count;
    return total;
}

bool operator==(const JointBin& a, const JointBin& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.count == b.count;
}

bool operator==(const JointHistogram& a, const JointHistogram& b) {
    return a.bins == b.bins && a.bits == b.bits && a.occupied == b.occupied;
}

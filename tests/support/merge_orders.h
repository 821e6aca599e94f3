// The check that accumulators counting parts of a clip merge into what one
// accumulator counting all of it gives: frames dealt to three parts in
// turn, each left with counts not yet folded (part 1 also with folded
// totals, being asked for its result after its first frame), merged in
// order (part 0 takes 1, then 2) and in reverse (part 2 takes 1, then 0).
#pragma once

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

template <typename Accumulator>
struct MergedParts {
    Accumulator in_order;
    Accumulator in_reverse;
};

// add(accumulator, n) counts frame n of `frames` into the accumulator.
template <typename Accumulator, typename AddFrame>
MergedParts<Accumulator> MergeDealtParts(std::size_t frames, const AddFrame& add) {
    const auto parts = [&] {
        std::vector<Accumulator> dealt(3);
        for (std::size_t n = 0; n < frames; ++n) {
            add(dealt[n % 3], n);
            if (n == 1) dealt[1].Result();
        }
        return dealt;
    };
    std::vector<Accumulator> forward = parts();
    forward[0].Merge(forward[1]);
    forward[0].Merge(forward[2]);
    std::vector<Accumulator> backward = parts();
    backward[2].Merge(backward[1]);
    backward[2].Merge(backward[0]);
    return {std::move(forward[0]), std::move(backward[2])};
}

// The whole check on seven frames, each from make(random) with `random`
// seeded by `seed` (make also counts the frame as one accumulator would):
// add(part, frame) counts a frame into a part, and expect(result, label)
// compares each merge order's result with what make counted.
template <typename Accumulator, typename MakeFrame, typename AddFrame, typename Expect>
void ExpectMergedPartsCountAsOne(unsigned seed, const MakeFrame& make, const AddFrame& add,
                                 const Expect& expect) {
    std::mt19937 random(seed);
    std::vector<decltype(make(random))> frames;
    for (int n = 0; n < 7; ++n) frames.push_back(make(random));
    MergedParts<Accumulator> merged = MergeDealtParts<Accumulator>(
        frames.size(), [&](Accumulator& part, std::size_t n) { add(part, frames[n]); });
    expect(merged.in_order.Result(), "merged in order");
    expect(merged.in_reverse.Result(), "merged in reverse");
}

// What a measuring pass asks of whoever lends it workers: the contract
// between the counting of sampled frames and the threads that run it, which
// every host's adapter and our frame server share.
#pragma once

// The counting a measuring function hands to the host's workers: items are
// its sampled frames in order, and each worker counts into counts of its own.
class FrameCounting {
public:
    // Called once, before any Count, with the number of workers (1 or more,
    // and no more than the items).
    virtual void Prepare(int workers) = 0;
    // Counts item `item` into the counts of `worker`; may raise the host's
    // error. A worker counts one item at a time.
    virtual void Count(int worker, int item) = 0;

protected:
    FrameCounting() = default;
    FrameCounting(const FrameCounting&) = default;
    FrameCounting& operator=(const FrameCounting&) = default;
    ~FrameCounting() = default;
};

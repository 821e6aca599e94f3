// What the channel curve jobs share beyond the in-place form: the flags of
// the channels they change, and whether they change anything at all.
#pragma once

#include "kernels/channel_flags.h"
#include "kernels/in_place_planes.h"

template <class Job>
class ChannelJob : public InPlacePlanes<Job> {
public:
    explicit ChannelJob(ChannelFlags flags) : flags_(flags) {}

    // False when every flag is off: the samples would be left as they are.
    bool ChangesAnything() const { return flags_.Any(); }

protected:
    ChannelFlags Flags() const { return flags_; }

private:
    ChannelFlags flags_;
};

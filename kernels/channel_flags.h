// Which channels a channel curve filter changes, in curve order.
#pragma once

struct ChannelFlags {
    bool first = true;
    bool second = true;
    bool third = true;

    // False when every flag is off: the filter would leave its frame as it is.
    constexpr bool Any() const { return first || second || third; }
};

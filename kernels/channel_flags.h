// Which channels a channel curve filter changes, in curve order.
#pragma once

struct ChannelFlags {
    bool first = true;
    bool second = true;
    bool third = true;
};

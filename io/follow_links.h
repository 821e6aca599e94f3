// Where a file name leads when it is written: symbolic links are followed,
// dangling ones included (to the name they hold), and the names of this
// process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) are
// recognised instead of being followed, since the kernel would lead them to
// whatever the descriptor is now, not to what the name meant.
#pragma once

#include <string>

struct LinkTarget {
    int error = 0;        // errno when the name cannot be followed (ENOENT, ENOTDIR, ELOOP)
    std::string path;     // the file the name ends at, its directory resolved
    int descriptor = -1;  // >= 0 when the name is one of this process's descriptors
};

LinkTarget FollowLinks(const std::string& name);

// Whether two names are one file: the same device and inode when the file
// exists, or the same resolved path when it does not exist yet.
#pragma once

#include <sys/types.h>

#include <string>

struct FileIdentity {
    std::string path;  // where the name leads, links followed; empty when it leads nowhere
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity IdentifyFile(const std::string& name);
FileIdentity IdentifyDescriptor(int descriptor);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

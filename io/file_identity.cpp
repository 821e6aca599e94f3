#include "io/file_identity.h"

#include <sys/stat.h>

#include "io/follow_links.h"

namespace {

void Describe(const struct stat& info, FileIdentity* identity) {
    identity->exists = true;
    identity->regular = S_ISREG(info.st_mode);
    identity->device = info.st_dev;
    identity->inode = info.st_ino;
}

}  // namespace

FileIdentity IdentifyFile(const std::string& name) {
    FileIdentity identity;
    const LinkTarget target = FollowLinks(name);
    if (target.error == 0) identity.path = target.path;
    struct stat info {};
    // stat follows what FollowLinks stops at: a descriptor's name leads to its file.
    if (stat(name.c_str(), &info) == 0) Describe(info, &identity);
    return identity;
}

FileIdentity IdentifyDescriptor(int descriptor) {
    FileIdentity identity;
    struct stat info {};
    if (descriptor >= 0 && fstat(descriptor, &info) == 0) Describe(info, &identity);
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
    // A file may have been made or replaced between the two looks at it.
    return !a.path.empty() && a.path == b.path;
}

// Replaces a regular file atomically: the bytes go to a temporary file beside
// it, which takes the replaced file's owner (where we may give it) and mode,
// is synced, and is renamed over it only on Commit. Until then, and after
// any failure, the old file is untouched and the temporary is removed. The
// writer tells it how the temporary grows, so that its write-back goes on
// while it is written and the final sync is short.
#pragma once

#include <sys/types.h>

#include <string>

#include "io/temporary_files.h"
#include "io/write_behind.h"

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Abandon(); }

    // Begins replacing `path`, a resolved name of a regular file or of none
    // yet (FollowLinks). 0, or an errno: EISDIR for a directory, EACCES for a
    // file we may not write even where the directory lets us make files.
    // `temporaries` may be null: then the temporary is tracked by no one.
    int Begin(const std::string& path, TemporaryFiles* temporaries);
    int Descriptor() const { return descriptor_; }
    bool Active() const { return descriptor_ >= 0; }
    // The writer appended `bytes` to the descriptor: their write-back starts
    // early, so that Commit's sync has little left. 0, or the errno of a
    // failed write-back.
    int Grew(std::size_t bytes) { return write_behind_.Grew(bytes); }
    // 0, or an errno; either way the replacement is over.
    int Commit();
    // Removes the temporary, keeping the old file.
    void Abandon() noexcept;

private:
    int CreateTemporary(const std::string& path);
    int MoveIntoPlace();
    void RemoveTemporary();

    TemporaryFiles* temporaries_ = nullptr;
    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    bool replaces_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    WriteBehind write_behind_;
};

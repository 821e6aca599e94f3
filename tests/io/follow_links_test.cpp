/*
 * Runs FollowLinks over a table of names and checks where each one ends: at a path, at one of this
 * process's open descriptors, or at an error. The links, a pipe and an open file are set up first,
 * because the expected rows are built from the scratch directory's real path and from the
 * descriptor numbers. A missing last component is no error, while a missing directory on the way
 * is.
 */
#include "io/follow_links.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(FollowLinksTest, EndsAtTheFileOrAtOneOfOurDescriptors) {
    ScratchDirectory scratch;
    // The scratch directory may itself lie behind a link, and the expected paths have every link
    // resolved.
    const std::string root = fs::canonical(scratch.Root()).string();
    fs::create_directory(scratch.Path("real"));
    WriteFile(scratch.Path("real/file"), "x");
    fs::create_symlink("real/file", scratch.Path("relative"));
    fs::create_symlink(root + "/real/file", scratch.Path("absolute"));
    // real/new is never created, so this link must yield the path where the file would be.
    fs::create_symlink("real/new", scratch.Path("dangling"));
    fs::create_symlink("relative", scratch.Path("chain"));
    fs::create_symlink("loop", scratch.Path("loop"));
    fs::create_symlink("/dev/stderr", scratch.Path("to-stderr"));
    fs::create_symlink("/proc/self/fd", scratch.Path("descriptors"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int file = open(scratch.Path("real/file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    struct Row {
        std::string name;
        int error;
        std::string path;  // checked when there is no error and no descriptor
        // -1 when the name ends at a path or an error.
        int descriptor;
    };
    // "chain" takes two steps, chain to relative to real/file, and the second link is read
    // relative to the directory that holds it.
    const std::vector<Row> rows = {
        {scratch.Path("real/file"), 0, root + "/real/file", -1},
        {scratch.Path("relative"), 0, root + "/real/file", -1},
        {scratch.Path("absolute"), 0, root + "/real/file", -1},
        {scratch.Path("chain"), 0, root + "/real/file", -1},
        {scratch.Path("dangling"), 0, root + "/real/new", -1},
        {scratch.Path("real/../real/new"), 0, root + "/real/new", -1},
        {scratch.Path("loop"), ELOOP, "", -1},
        {scratch.Path("missing/file"), ENOENT, "", -1},
        {scratch.Path("real/file/below"), ENOTDIR, "", -1},
        {"", ENOENT, "", -1},
        {"/dev/stdin", 0, "", 0},
        {"/dev/stdout", 0, "", 1},
        {"/dev/fd/2", 0, "", 2},
        {"/proc/self/fd/1", 0, "", 1},
        {"/proc/thread-self/fd/2", 0, "", 2},
        {"/proc/" + std::to_string(getpid()) + "/fd/0", 0, "", 0},
        {scratch.Path("to-stderr"), 0, "", 2},
        {scratch.Path("descriptors/1"), 0, "", 1},
        // A pipe stays a descriptor; a descriptor of a regular file leads to the file.
        {"/dev/fd/" + std::to_string(ends[1]), 0, "", ends[1]},
        {"/dev/fd/" + std::to_string(file), 0, root + "/real/file", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LinkTarget target = FollowLinks(row.name);
        EXPECT_EQ(target.error, row.error);
        EXPECT_EQ(target.descriptor, row.descriptor);
        if (row.error == 0 && row.descriptor < 0) {
            EXPECT_EQ(target.path, row.path);
        }
    }
    // Closed only after the loop, since the /dev/fd names in the last rows exist only while these
    // are open.
    close(file);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

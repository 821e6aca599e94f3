/*
 * Checks how the plug-in's files reach the disk and how they are read. Output to an ordinary file
 * becomes visible under its name only at Commit, and an output destroyed without it leaves the old
 * content and no stray file; devices and pipes are written directly. The tests therefore look at
 * the directory listing as well as the content. Links, permissions, owner, umask and locale are
 * varied around the same sequence of open, stream and commit. The input tests cover the reasons
 * for failure, which the caller turns into a host error.
 */
#include "plugin/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>

#include "plugin/input_file.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

namespace fs = std::filesystem;

// The mask keeps the permission bits together with set-user, set-group and sticky, and drops the
// file type. A failed stat is recorded as a test failure and gives 0, because info starts out
// zeroed.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Lets another user reach the scratch directory, which mkdtemp makes private.
void OpenToOthers(const std::string& directory, fs::perms extra) {
    // This replaces the whole mode and adds nothing to the old one, so the owner's rights are
    // always included.
    fs::permissions(directory, fs::perms::owner_all | extra);
}

// With the owner's rights added this is mode 0755: others can list and enter the directory but
// create nothing in it.
constexpr fs::perms kOthersMayEnter =
    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kOthersMayWrite = kOthersMayEnter | fs::perms::group_write | fs::perms::others_write;

// A decimal comma and digit grouping, as some user locales have.
class CommaNumbers : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character's value is the group size, not the digit 3: groups of three, which would turn
    // 1234567 into 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

class OutputFileTest : public ::testing::Test {
protected:
    // Writes `text` to `path` as WriteHistogram would, committing or not.
    void Write(const std::string& path, const std::string& text, bool commit) {
        env_.StartScript();  // a run of its own: a run writes a file once
        // The output lives only inside this function, so by the time a caller checks the directory
        // it has been destroyed and any clean-up is done.
        OutputFile output(path, "WriteHistogram", &env_);
        output.Stream() << text;
        if (commit) output.Commit();
    }

    // Shared by all writes of one test, which is why Write starts a new script run each time.
    ScriptEnvironment env_;
    ScratchDirectory scratch_;
};

TEST_F(OutputFileTest, ReplacesTheFileOnlyOnCommit) {
    struct Row {
        std::string label;
        bool exists_before;
        bool commit;
        bool exists_after;
        std::string content_after;
    };
    // The four rows combine an existing or absent file with a commit or none. Without a commit the
    // state afterwards equals the state before.
    const std::vector<Row> rows = {
        {"new file, committed", false, true, true, "new"},
        {"old file, committed", true, true, true, "new"},
        {"new file, function failed", false, false, false, ""},
        {"old file, function failed", true, false, true, "old"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string path = scratch_.Path("a.hist");
        // The rows share one path, so the file left by the row before has to go first; removing an
        // absent file is no error.
        fs::remove(path);
        if (row.exists_before) WriteFile(path, "old");
        Write(path, "new", row.commit);
        EXPECT_EQ(FileExists(path), row.exists_after);
        if (row.exists_after) {
            EXPECT_EQ(ReadFile(path), row.content_after);
            // The listing has to hold the one name alone: a temporary file left behind would be a
            // second entry.
            EXPECT_EQ(DirectoryEntries(scratch_.Root()), std::vector<std::string>{"a.hist"});
        } else {
            EXPECT_TRUE(DirectoryEntries(scratch_.Root()).empty());
        }
    }
}

TEST_F(OutputFileTest, LeavesTheOldFileWhenTheFunctionRaises) {
    const std::string path = scratch_.Path("a.hist");
    WriteFile(path, "previous content");
    try {
        OutputFile output(path, "WriteHistogram", &env_);
        output.Stream() << "half of a histogram";
        // The exception destroys output on its way to the handler, without a Commit, so the old
        // file can be checked straight after the try block.
        env_.ThrowError("WriteHistogram: the clip's frames have no samples to measure.");
    } catch (const AvisynthError&) {
    }
    EXPECT_EQ(ReadFile(path), "previous content");
    EXPECT_EQ(DirectoryEntries(scratch_.Root()), std::vector<std::string>{"a.hist"});
}

TEST_F(OutputFileTest, ReportsAnOutputThatCannotBeCreatedAtOnce) {
    const std::string missing = scratch_.Path("x/a.hist");
    const std::string directory = scratch_.Path("dir");
    fs::create_directory(directory);
    const std::string loop = scratch_.Path("loop");
    // The link names itself, so following it never ends and the system gives up with its own
    // error.
    fs::create_symlink("loop", loop);
    // Here "plain" is an ordinary file used as if it were a directory.
    const std::string through_file = scratch_.Path("plain/a.hist");
    WriteFile(scratch_.Path("plain"), "");
    struct Row {
        std::string path;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {missing, "No such file or directory"},      {directory, "Is a directory"},
        {loop, "Too many levels of symbolic links"}, {through_file, "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The error has to come from the constructor: nothing is streamed or committed, so a
        // script learns of a bad path before frames are measured.
        EXPECT_HOST_ERROR(OutputFile(row.path, "WriteHistogram", &env_),
                          "WriteHistogram: cannot write '" + row.path + "': " + row.reason);
    }
    // A missing parent directory is reported, not created.
    EXPECT_FALSE(FileExists(scratch_.Path("x")));
    EXPECT_TRUE(DirectoryEntries(directory).empty());
}

TEST_F(OutputFileTest, RefusesADirectoryWeMayNotWrite) {
    // The other user has to get through the scratch directory, or the denial would come from there
    // and the test would pass without reaching the locked one.
    OpenToOthers(scratch_.Root(), kOthersMayEnter);
    const std::string directory = scratch_.Path("locked");
    fs::create_directory(directory);
    WriteFile(directory + "/a.hist", "old");
    fs::permissions(directory, fs::perms::owner_all | kOthersMayEnter);
    // Run as root, the write is tried as another user, whom mode 0755 already keeps out. Run as an
    // ordinary user, the test owns the directory, so the owner's write permission has to go too.
    if (geteuid() != 0) fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string path = directory + "/a.hist";
    EXPECT_EQ(HostErrorAsUnprivilegedUser([&] { Write(path, "new", true); }),
              "WriteHistogram: cannot write '" + path + "': Permission denied");
    // Gives the owner write permission again, without which an ordinary user could not delete the
    // file inside.
    fs::permissions(directory, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"a.hist"});
}

TEST_F(OutputFileTest, RefusesAFileWeMayNotWrite) {
    // The directory would let us make the temporary file; the file itself forbids writing.
    OpenToOthers(scratch_.Root(), kOthersMayWrite);
    const std::string path = scratch_.Path("a.hist");
    WriteFile(path, "old");
    // Replacing a file by renaming needs write permission on the directory only, so a read-only
    // file would be lost unless its own mode is respected. The old content checked below shows
    // that it is.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(HostErrorAsUnprivilegedUser([&] { Write(path, "new", true); }),
              "WriteHistogram: cannot write '" + path + "': Permission denied");
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(DirectoryEntries(scratch_.Root()), std::vector<std::string>{"a.hist"});
}

TEST_F(OutputFileTest, ReadsAndWritesTheSameFile) {
    const std::string path = scratch_.Path("same.hist");
    WriteFile(path, "1 2 3");
    // Opened in argument order, as a creator does: the input first, then the output.
    InputFile input(path);
    // Opening the output must not empty the file: the input has read nothing yet, and a truncated
    // file would give a sum of 0.
    OutputFile output(path, "CopyPolarHistogram", &env_);
    ASSERT_TRUE(input.IsOpen());
    int sum = 0;
    // The loop ends when extraction fails at the end of the file, after adding 1, 2 and 3.
    for (int value = 0; input.Stream() >> value;) sum += value;
    output.Stream() << "sum " << sum;
    output.Commit();
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(ReadFile(path), "sum 6");
    EXPECT_EQ(DirectoryEntries(scratch_.Root()), std::vector<std::string>{"same.hist"});
}

TEST_F(OutputFileTest, WritesDevicesInPlace) {
    // Renaming a finished file over a device would put an ordinary file in its place, so here the
    // path has to stay a character device.
    OutputFile null_output("/dev/null", "WriteHistogram", &env_);
    null_output.Stream() << "discarded";
    null_output.Commit();
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Looks for the name a temporary file for this path would begin with, since /dev holds too
    // many other entries for an exact listing.
    for (const std::string& name : DirectoryEntries("/dev"))
        EXPECT_EQ(name.rfind(".null.tmp-", 0), std::string::npos) << name;

    // This device accepts being opened and refuses the data. The short text waits in the stream's
    // buffer, so the error appears when Commit writes it out.
    OutputFile full_output("/dev/full", "WriteHistogram", &env_);
    full_output.Stream() << "no room";
    EXPECT_HOST_ERROR(full_output.Commit(),
                      "WriteHistogram: cannot write '/dev/full': No space left on device");
}

TEST_F(OutputFileTest, WritesANamedPipeInPlace) {
    const std::string pipe = scratch_.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is open before the output, as a consumer's would be; it
    // is read after Commit (the text fits the pipe's buffer), so that a pipe
    // replaced by mistake shows as nothing received instead of a hang.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        OutputFile output(pipe, "WriteHistogram", &env_);
        output.Stream() << "Y\t0.5\t";
        output.Commit();
    }
    std::string received;
    char buffer[256];
    // Once the output is destroyed no writer is left, so read returns 0 after the last byte and
    // the loop ends. The count is passed to append because the buffer has no terminator.
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    close(reader);
    EXPECT_EQ(received, "Y\t0.5\t");
    struct stat info {};
    // Looks at the entry itself without following links, so it has to be still the pipe that was
    // made above.
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(DirectoryEntries(scratch_.Root()), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, FollowsSymbolicLinks) {
    struct Row {
        std::string label;
        // A relative text is resolved from the directory that holds the link, not from the current
        // one, so "real/file" means the file below the scratch directory.
        std::string link_text;  // as stored in the link
        std::string target;     // the file it names
        bool target_exists;
    };
    const std::vector<Row> rows = {
        {"relative", "real/file", scratch_.Path("real/file"), true},
        {"absolute", scratch_.Path("real/file"), scratch_.Path("real/file"), true},
        {"dangling", "real/new", scratch_.Path("real/new"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string link = scratch_.Path("link");
        // Removes the link and not the file it points to; the next step clears the target's
        // directory.
        fs::remove(link);
        fs::remove_all(scratch_.Path("real"));
        fs::create_directory(scratch_.Path("real"));
        if (row.target_exists) WriteFile(row.target, "old");
        fs::create_symlink(row.link_text, link);
        Write(link, "new", true);
        // A rename onto the link's own name would replace the link and leave the target old, so
        // both the link and its text are checked before the content.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), row.link_text);
        EXPECT_EQ(ReadFile(row.target), "new");
        // Only the target may be there. In the dangling row this also shows that the missing file
        // was created under the name in the link.
        EXPECT_EQ(DirectoryEntries(scratch_.Path("real")),
                  std::vector<std::string>{fs::path(row.target).filename().string()});
    }
}

TEST_F(OutputFileTest, KeepsThePermissionsOfTheFileItReplaces) {
    // Modes such as 0666 and 0604 go beyond what many umasks allow a new file: under 027 a plain
    // creation could give 0640 at most. They survive only if the old mode is applied explicitly.
    for (unsigned mode : {0640u, 0600u, 0604u, 0666u, 0755u}) {
        SCOPED_TRACE(mode);
        const std::string path = scratch_.Path("a.hist");
        WriteFile(path, "old");
        // chmod ignores the umask, so the file starts with exactly the listed mode.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        Write(path, "new", true);
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadFile(path), "new");
    }
}

TEST_F(OutputFileTest, KeepsTheOwnerOfTheFileItReplaces) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string path = scratch_.Path("theirs.hist");
    WriteFile(path, "old");
    // The process runs as root, so a replacement that kept its creator's owner would show user 0
    // instead.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    Write(path, "new", true);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(OutputFileTest, GivesANewFileTheUsualModeForTheUmask) {
    // umask can be read only by setting it, so the first call serves to fetch the old value for
    // restoring after the loop.
    const mode_t saved = umask(0);
    for (mode_t mask : {022u, 027u, 077u, 002u}) {
        SCOPED_TRACE(mask);
        umask(mask);
        const std::string path = scratch_.Path("new.hist");
        fs::remove(path);
        Write(path, "x", true);
        // A mask of 027 gives 0666 without those bits, which is 0640, and 077 gives 0600. A
        // temporary file's private mode must not be left on the result.
        EXPECT_EQ(ModeOf(path), 0666u & ~static_cast<unsigned>(mask));
    }
    umask(saved);
}

TEST_F(OutputFileTest, WritesNumbersWithAPointWhateverTheGlobalLocale) {
    // The locale owns the new facet and deletes it. Streams take the global locale when they are
    // constructed, so it has to be set before the output is opened.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    const std::string path = scratch_.Path("a.hist");
    {
        OutputFile output(path, "WriteHistogram", &env_);
        output.Stream() << 0.25 << '\t' << 1234567;
        output.Commit();
    }
    // A control: an ordinary stream made under the same global locale does write the comma, so the
    // result below cannot be due to a setting without effect.
    std::ostringstream global_text;
    global_text << 0.25;
    // Restored before the assertion, which would leave the test on failure and pass the comma on
    // to later tests.
    std::locale::global(saved);
    ASSERT_EQ(global_text.str(), "0,25");  // the global locale did take effect
    EXPECT_EQ(ReadFile(path), "0.25\t1234567");
}

TEST_F(OutputFileTest, ASecondCommitChangesNothing) {
    const std::string path = scratch_.Path("a.hist");
    OutputFile output(path, "WriteHistogram", &env_);
    output.Stream() << "once";
    output.Commit();
    // Stands for a change by someone else after the first commit; writing or renaming again would
    // bring "once" back.
    WriteFile(path, "changed since");
    output.Commit();
    EXPECT_EQ(ReadFile(path), "changed since");
}

class InputFileTest : public ::testing::Test {
protected:
    ScratchDirectory scratch_;
};

TEST_F(InputFileTest, OpensOrGivesTheReason) {
    WriteFile(scratch_.Path("present"), "abc");
    fs::create_directory(scratch_.Path("folder"));
    struct Row {
        std::string path;
        std::string failure;
    };
    // An empty failure marks the file that should open. Linux lets a directory be opened for
    // reading and fails only when data is read, so that row needs a check beyond a successful
    // open.
    const std::vector<Row> rows = {
        {scratch_.Path("present"), ""},
        {scratch_.Path("absent"), "No such file or directory"},
        {scratch_.Path("folder"), "Is a directory"},
        {scratch_.Path("present/below"), "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The constructor does not throw on a bad path. It keeps the reason, and the caller
        // decides how to report it.
        InputFile input(row.path);
        EXPECT_EQ(input.IsOpen(), row.failure.empty());
        EXPECT_EQ(input.Failure(), row.failure);
        EXPECT_EQ(input.Path(), row.path);
    }
}

TEST_F(InputFileTest, RefusesAFileWeMayNotRead) {
    OpenToOthers(scratch_.Root(), kOthersMayEnter);
    const std::string path = scratch_.Path("secret");
    WriteFile(path, "abc");
    // Nobody keeps read permission, the owner included, so the denial occurs whether the test runs
    // as root through the other user or as an ordinary user.
    fs::permissions(path, fs::perms::owner_write);
    ScriptEnvironment env;
    EXPECT_EQ(HostErrorAsUnprivilegedUser([&] {
                  InputFile input(path);
                  if (!input.IsOpen())
                      RaiseReadError(&env, "ApplyAMP", "curve map file", path, input.Failure());
              }),
              "ApplyAMP: cannot read curve map file '" + path + "': Permission denied");
}

TEST_F(InputFileTest, ReadsBinaryFilesByteForByte) {
    // The length is given because the text contains a zero byte, where a plain literal would end.
    // The other bytes are ones that a text conversion could alter or take for the end of the file.
    const std::string bytes("\r\n\0\xff\x1a end", 9);
    WriteFile(scratch_.Path("map.amp"), bytes);
    InputFile input(scratch_.Path("map.amp"), true);
    ASSERT_TRUE(input.IsOpen());
    // The buffer iterator hands over each byte as it is; reading with >> would skip the line ends
    // and the space.
    const std::string read(std::istreambuf_iterator<char>(input.Stream()), {});
    EXPECT_EQ(read, bytes);
}

TEST(RaiseReadError, NamesTheFunctionTheFileAndTheReason) {
    ScriptEnvironment env;
    // The reason is free text: a parser's complaint about a line fits the same message as the
    // system's reason for a failed open.
    EXPECT_HOST_ERROR(
        RaiseReadError(&env, "Huemimic", "histogram file", "a.hist", "line 2: expected label U"),
        "Huemimic: cannot read histogram file 'a.hist': line 2: expected label U");
}

}  // namespace

// Broken inputs, failing outputs and failing sources, across every function
// of the plug-in that reads or writes a file: each refuses with a message that
// names the function, the file and what is wrong, and no file is lost or left
// half-written (the previous output stays as it was, no temporary is left).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frameserver/environment/pixel_types.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

namespace fs = std::filesystem;

// Values that differ from frame to frame and across the picture.
SampleFunction Pattern(int frame) {
    return [frame](int plane, int x, int y) {
        return static_cast<std::uint8_t>(plane * 40 + x * 3 + y * 5 + frame);
    };
}

PClip PatternClip(IScriptEnvironment* env, int pixel_type, int frames) {
    return PClip(new GeneratedClip(env, MakeVideoInfo(pixel_type, 32, 16, frames), Pattern));
}

// Files the project's own writers make from the pattern clip.
class FaultTest : public ::testing::Test {
public:
    std::string Path(const std::string& name) const { return scratch_.Path(name); }

protected:
    void SetUp() override {
        host_.Call("WriteHistogram", {PatternClip(&host_.Env(), VideoInfo::CS_YV12, 3), Path("source.hist")});
        host_.Call(
            "WriteHistogram",
            {MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 32, 16, 1),
                      [](int plane, int x, int) { return static_cast<std::uint8_t>(plane * 20 + x * 7); }),
             Path("target.hist")});
        host_.Call("WritePolarHistogram",
                   {PatternClip(&host_.Env(), VideoInfo::CS_YV12, 3), Path("source.polar")});
        host_.Call(
            "WritePolarHistogram",
            {MakeClip(&host_.Env(), MakeVideoInfo(VideoInfo::CS_YV12, 32, 16, 1),
                      [](int plane, int x, int y) { return static_cast<std::uint8_t>(plane * 60 + x + y); }),
             Path("target.polar")});
    }

    TestHost host_;
    ScratchDirectory scratch_;
};

// What a reader is given in place of a good file.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> make;
};

std::string PngStart() {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(4000, '\xff');
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"empty", [](const std::string& path) { WriteFile(path, ""); }},
        {"cut short", nullptr},  // at the reader's cut_after_tabs
        {"binary", [](const std::string& path) { WriteFile(path, PngStart()); }},
        // 50 MB: read in bounded time and memory, and refused.
        {"a number of 50 million digits",
         [](const std::string& path) { WriteFile(path, "Y\t" + std::string(50'000'000, '7')); }},
        {"a line of ten million values",
         [](const std::string& path) {
             std::string line = "Y\t";
             line.reserve(2 + 20'000'000);
             for (int i = 0; i < 10'000'000; ++i) line += "1\t";
             WriteFile(path, line);
         }},
        {"missing", [](const std::string&) {}},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }},
    };
    return damages;
}

struct Reader {
    const char* function;
    const char* good_file;  // the file that is damaged
    // Calls the function with the damaged file at `bad`; `out` is its output, if it has one.
    std::function<void(TestHost&, const FaultTest&, const std::string& bad, const std::string& out)> call;
    // Where "cut short" ends the good file: after this many tabs.
    int cut_after_tabs;
    // Expected descriptions, in the order of Damages().
    std::vector<std::string> descriptions;
    const char* what = "histogram file";
};

TEST_F(FaultTest, EveryReaderRefusesBrokenFilesAndKeepsThePreviousOutput) {
    const auto clip = [this](int pixel_type) { return PatternClip(&host_.Env(), pixel_type, 2); };
    const std::string not_a_number = "line 1: value 1 is not a number";
    // Rows may hold up to 65,536 values, one for each level of a 16-bit clip.
    const std::string kTooLong = "line 1: expected at most 65536 values, found more";
    // A label and 256 values, each with its tab, make the first line; the
    // polar file's "UV" line has none and each table row 256.
    const int kChannelCut = 257 + 1 + 100;        // 100 values into line 2
    const int kPolarCut = 257 + 127 * 256 + 100;  // 100 values into row 127, line 130
    const std::vector<Reader> readers = {
        {"WriteHuemimicCurve",
         "target.hist",
         [](TestHost& host, const FaultTest& test, const std::string& bad, const std::string& out) {
             host.Call("WriteHuemimicCurve", {out, test.Path("source.hist"), bad});
         },
         kChannelCut,
         {"line 1: expected label Y, found the end of the file", "line 2: expected 256 values, found 100",
          "line 1: expected label Y, found the byte 0x89", not_a_number, kTooLong,
          "No such file or directory", "Is a directory"}},
        {"Huemimic",
         "source.hist",
         [&clip](TestHost& host, const FaultTest& test, const std::string& bad, const std::string&) {
             host.Call("Huemimic", {clip(VideoInfo::CS_YV12), bad, test.Path("target.hist")});
         },
         kChannelCut,
         {"line 1: expected label Y, found the end of the file", "line 2: expected 256 values, found 100",
          "line 1: expected label Y, found the byte 0x89", not_a_number, kTooLong,
          "No such file or directory", "Is a directory"}},
        {"CopyPolarHistogram",
         "source.polar",
         [](TestHost& host, const FaultTest&, const std::string& bad, const std::string& out) {
             host.Call("CopyPolarHistogram", {bad, out});
         },
         kPolarCut,
         {"line 1: expected 256 values, found 0", "line 130: expected 256 values, found 100", not_a_number,
          not_a_number, kTooLong, "No such file or directory", "Is a directory"}},
        {"PolarHuemimic",
         "target.polar",
         [&clip](TestHost& host, const FaultTest& test, const std::string& bad, const std::string&) {
             host.Call("PolarHuemimic", {clip(VideoInfo::CS_YV12), test.Path("source.polar"), bad});
         },
         kPolarCut,
         {"line 1: expected 256 values, found 0", "line 130: expected 256 values, found 100", not_a_number,
          not_a_number, kTooLong, "No such file or directory", "Is a directory"}},
    };
    for (const Reader& reader : readers) {
        ASSERT_EQ(reader.descriptions.size(), Damages().size()) << reader.function;
        const std::string good = ReadFile(Path(reader.good_file));
        for (std::size_t d = 0; d < Damages().size(); ++d) {
            const Damage& damage = Damages()[d];
            const std::string label = std::string(reader.function) + ", " + damage.name;
            ScratchDirectory outputs;
            const std::string bad = outputs.Path("bad"), out = outputs.Path("previous");
            if (damage.make) {
                damage.make(bad);
            } else {
                std::size_t end = 0;
                for (int tabs = 0; tabs < reader.cut_after_tabs; ++tabs) end = good.find('\t', end) + 1;
                WriteFile(bad, good.substr(0, end));
            }
            WriteFile(out, "previous output\n");
            const std::vector<std::string> before = DirectoryEntries(outputs.Root());

            const std::string outcome = HostErrorOf([&] { reader.call(host_, *this, bad, out); });
            EXPECT_EQ(outcome, std::string(reader.function) + ": cannot read " + reader.what + " '" + bad +
                                   "': " + reader.descriptions[d])
                << label;
            EXPECT_EQ(ReadFile(out), "previous output\n") << label;
            EXPECT_EQ(DirectoryEntries(outputs.Root()), before) << label << ": no temporary file is left";
        }
    }
}

// A named pipe that, once a reader opens it, carries "Y" and a tab and then
// digits without end, until the reader closes it.
class EndlessDigits {
public:
    explicit EndlessDigits(std::string path) : path_(std::move(path)) {
        if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make a named pipe");
        previous_ = std::signal(SIGPIPE, SIG_IGN);
        writer_ = std::thread([this] { Write(); });
    }
    EndlessDigits(const EndlessDigits&) = delete;
    EndlessDigits& operator=(const EndlessDigits&) = delete;
    ~EndlessDigits() {
        stop_ = true;
        writer_.join();
        std::signal(SIGPIPE, previous_);
    }
    const std::string& Path() const { return path_; }

private:
    void Write() {
        int fd = -1;
        // Not blocking: the open waits for a reader only as long as the test runs.
        while (!stop_ && (fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0) usleep(1000);
        if (fd < 0) return;
        std::string bytes = "Y\t" + std::string(65536, '1');
        std::size_t from = 0;
        while (!stop_) {
            const ssize_t got = write(fd, bytes.data() + from, bytes.size() - from);
            if (got < 0 && errno == EAGAIN) {
                usleep(100);
            } else if (got < 0) {
                break;  // the reader has gone
            } else {
                from += static_cast<std::size_t>(got);
                if (from == bytes.size()) bytes = std::string(65536, '1'), from = 0;
            }
        }
        close(fd);
    }

    std::string path_;
    void (*previous_)(int) = SIG_DFL;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// /dev/zero and a pipe of digits never end: every reader reads a histogram
// file whole up to a bound, and refuses it there instead of filling memory.
TEST_F(FaultTest, EndlessInputIsRefused) {
    const auto clip = PatternClip(&host_.Env(), VideoInfo::CS_YV12, 1);
    struct Row {
        const char* name;
        std::function<void(const std::string& endless)> call;
    };
    const std::vector<Row> rows = {
        {"Huemimic",
         [&](const std::string& endless) {
             host_.Call("Huemimic", {clip, endless, Path("target.hist")});
         }},
        {"WriteHuemimicCurve",
         [&](const std::string& endless) {
             host_.Call("WriteHuemimicCurve", {Path("out.curve"), Path("source.hist"), endless});
         }},
        {"CopyPolarHistogram",
         [&](const std::string& endless) {
             host_.Call("CopyPolarHistogram", {endless, Path("copy.polar")});
         }},
        {"PolarHuemimic",
         [&](const std::string& endless) {
             host_.Call("PolarHuemimic", {clip, Path("source.polar"), endless});
         }},
    };
    for (const Row& row : rows) {
        const std::string prefix = std::string(row.name) + ": cannot read histogram file '";
        EXPECT_EQ(HostErrorOf([&] { row.call("/dev/zero"); }),
                  prefix + "/dev/zero': it is larger than 64 MiB")
            << row.name;
        const EndlessDigits pipe(Path("endless"));
        EXPECT_EQ(HostErrorOf([&] { row.call(pipe.Path()); }),
                  prefix + pipe.Path() + "': it is larger than 64 MiB")
            << row.name;
        fs::remove(pipe.Path());
    }
    EXPECT_FALSE(FileExists(Path("copy.polar")));
    EXPECT_FALSE(FileExists(Path("out.curve")));
}

TEST_F(FaultTest, ACurveMapFileThatIsNotOneIsRefused) {
    const auto clip = PatternClip(&host_.Env(), VideoInfo::CS_BGR32, 1);
    struct Row {
        const char* name;
        std::string content;  // written to the file unless empty and `path` is given
        std::string path;
        std::string message;
    };
    const std::string file = Path("map.amp");
    const std::vector<Row> rows = {
        {"empty", "", "", "ApplyAMP: '" + file + "' holds 0 bytes; a curve map file needs 256."},
        {"cut short", std::string(255, 'x'), "",
         "ApplyAMP: '" + file + "' holds 255 bytes; a curve map file needs 256."},
        {"missing", "", Path("none.amp"),
         "ApplyAMP: cannot read curve map file '" + Path("none.amp") + "': No such file or directory"},
        {"a directory", "", scratch_.Root(),
         "ApplyAMP: cannot read curve map file '" + scratch_.Root() + "': Is a directory"},
    };
    for (const Row& row : rows) {
        const std::string path = row.path.empty() ? file : row.path;
        if (row.path.empty()) WriteFile(file, row.content);
        EXPECT_EQ(HostErrorOf([&] { host_.Call("ApplyAMP", {clip, path}); }), row.message) << row.name;
    }
    // An endless or oversized file: only its first 256 bytes are the curve.
    for (const std::string& path : {std::string("/dev/zero"), Path("big.amp")}) {
        if (path != "/dev/zero") WriteFile(path, std::string(50'000'000, '\x10'));
        const PClip mapped = host_.Call("ApplyAMP", {clip, path}).AsClip();
        const std::vector<std::uint8_t> pixels = PlaneBytes(mapped->GetFrame(0, &host_.Env()), PLANAR_Y);
        const std::uint8_t expected = path == "/dev/zero" ? 0 : 0x10;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The fourth byte of a pixel is not a colour and is kept.
            if (i % 4 != 3 && pixels[i] != expected) {
                ADD_FAILURE() << path << ": byte " << i << " is " << int{pixels[i]};
                break;
            }
        }
    }
}

// Every function that writes a file, with the file it writes.
struct Writer {
    const char* function;
    std::function<void(TestHost&, const FaultTest&, const std::string& out)> call;
};

std::vector<Writer> Writers() {
    return {
        {"WriteHistogram",
         [](TestHost& host, const FaultTest&, const std::string& out) {
             host.Env().StartScript();  // a run of its own: a run writes a file once
             host.Call("WriteHistogram", {PatternClip(&host.Env(), VideoInfo::CS_BGR32, 2), out});
         }},
        {"WritePolarHistogram",
         [](TestHost& host, const FaultTest&, const std::string& out) {
             host.Env().StartScript();  // a run of its own: a run writes a file once
             host.Call("WritePolarHistogram", {PatternClip(&host.Env(), VideoInfo::CS_YV12, 2), out});
         }},
        {"CopyPolarHistogram",
         [](TestHost& host, const FaultTest& test, const std::string& out) {
             host.Env().StartScript();  // a run of its own: a run writes a file once
             host.Call("CopyPolarHistogram", {test.Path("source.polar"), out});
         }},
        {"WriteHuemimicCurve",
         [](TestHost& host, const FaultTest& test, const std::string& out) {
             host.Env().StartScript();  // a run of its own: a run writes a file once
             host.Call("WriteHuemimicCurve", {out, test.Path("source.hist"), test.Path("target.hist")});
         }},
    };
}

TEST_F(FaultTest, AnOutputThatCannotBeWrittenIsNamedAndTheOldFileStays) {
    for (const Writer& writer : Writers()) {
        const std::string f = writer.function;
        // A directory that does not exist.
        const std::string missing = Path("no/such/dir/out");
        EXPECT_EQ(HostErrorOf([&] { writer.call(host_, *this, missing); }),
                  f + ": cannot write '" + missing + "': No such file or directory");
        // A full device.
        EXPECT_EQ(HostErrorOf([&] { writer.call(host_, *this, "/dev/full"); }),
                  f + ": cannot write '/dev/full': No space left on device");

        // A directory we may enter but not write, holding the previous file.
        ScratchDirectory locked;
        const std::string old_file = locked.Path("out");
        WriteFile(old_file, "previous output\n");
        fs::permissions(locked.Root(), fs::perms::owner_all | fs::perms::others_read |
                                           fs::perms::others_exec | fs::perms::group_read |
                                           fs::perms::group_exec);
        // The inputs are read by that user too.
        fs::permissions(scratch_.Root(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        fs::permissions(locked.Root(), fs::perms::owner_write, fs::perm_options::remove);
        const std::string outcome = HostErrorAsUnprivilegedUser([&] { writer.call(host_, *this, old_file); });
        fs::permissions(locked.Root(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(outcome, f + ": cannot write '" + old_file + "': Permission denied");
        EXPECT_EQ(ReadFile(old_file), "previous output\n") << f;
        EXPECT_EQ(DirectoryEntries(locked.Root()), std::vector<std::string>{"out"}) << f;
    }
}

// A tmpfs of 64 KiB, mounted for the test where we may mount; most of it is
// taken by a filler, so each output runs out of space while it is written.
class FullDiskTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        if (geteuid() != 0 || mount("huemimic-test", disk_.Root().c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(disk_.Root().c_str(), MNT_DETACH);
    }

    ScratchDirectory disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, AnOutputThatFillsTheDiskKeepsTheOldFile) {
    constexpr std::uintmax_t kPage = 4096;
    const std::string old_file = disk_.Path("out");
    for (const Writer& writer : Writers()) {
        const std::string f = writer.function;
        // Room for half the output, so that a large one fails mid-write.
        writer.call(host_, *this, Path("sized"));
        const std::uintmax_t room = fs::file_size(Path("sized")) / 2 / kPage * kPage;
        WriteFile(old_file, "previous output\n");
        {
            std::FILE* filler = std::fopen(disk_.Path("filler").c_str(), "w");
            ASSERT_NE(filler, nullptr);
            const std::string block(kPage, 'x');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0) {
            }
            std::fclose(filler);
        }
        const std::uintmax_t filled = fs::file_size(disk_.Path("filler"));
        fs::resize_file(disk_.Path("filler"),
                        filled / kPage * kPage - std::min(room, filled / kPage * kPage));

        EXPECT_EQ(HostErrorOf([&] { writer.call(host_, *this, old_file); }),
                  f + ": cannot write '" + old_file + "': No space left on device")
            << "room for " << room << " bytes";
        EXPECT_EQ(ReadFile(old_file), "previous output\n") << f;
        EXPECT_EQ(DirectoryEntries(disk_.Root()), (std::vector<std::string>{"filler", "out"})) << f;
        fs::remove(disk_.Path("filler"));
    }
}

// The same file reached by another name: what is read is read whole before
// the output replaces it, and a failure leaves it as it was.
TEST_F(FaultTest, TheSameFileAsInputAndOutputUnderAnyName) {
    fs::create_directory(Path("sub"));
    fs::create_symlink(Path("copy.polar"), Path("link.polar"));
    const std::string standard = [&] {
        host_.Call("CopyPolarHistogram", {Path("source.polar"), Path("standard.polar")});
        return ReadFile(Path("standard.polar"));
    }();
    struct Alias {
        const char* name;
        std::string input;
        std::string output;
    };
    const std::vector<Alias> aliases = {
        {"one path", Path("copy.polar"), Path("copy.polar")},
        {"through a subdirectory and back", Path("copy.polar"), Path("sub/../copy.polar")},
        {"a symbolic link as output", Path("copy.polar"), Path("link.polar")},
        {"a symbolic link as input", Path("link.polar"), Path("copy.polar")},
    };
    for (const Alias& alias : aliases) {
        WriteFile(Path("copy.polar"), ReadFile(Path("source.polar")));
        host_.Env().StartScript();  // each copy a run of its own: a run writes a file once
        host_.Call("CopyPolarHistogram", {alias.input, alias.output});
        EXPECT_EQ(ReadFile(Path("copy.polar")), standard) << alias.name;
        EXPECT_TRUE(fs::is_symlink(Path("link.polar"))) << alias.name;

        // A malformed file copied onto itself stays as it was.
        const std::string broken = standard.substr(0, standard.size() - 5000);
        WriteFile(Path("copy.polar"), broken);
        host_.Env().StartScript();
        EXPECT_NE(HostErrorOf([&] {
                      host_.Call("CopyPolarHistogram", {alias.input, alias.output});
                  }),
                  "no error")
            << alias.name;
        EXPECT_EQ(ReadFile(Path("copy.polar")), broken) << alias.name;
    }

    // WriteHuemimicCurve may not replace one of its own histogram files, by
    // any name, whether the other file reads or not.
    const std::string source = ReadFile(Path("source.hist"));
    WriteFile(Path("broken.hist"), source.substr(0, 300));
    for (const std::string& output : {Path("source.hist"), Path("sub/../source.hist")}) {
        for (const std::string& target : {Path("target.hist"), Path("broken.hist")}) {
            EXPECT_EQ(
                HostErrorOf([&] {
                    host_.Call("WriteHuemimicCurve", {output, Path("source.hist"), target});
                }),
                "WriteHuemimicCurve: the output '" + output + "' is also an input of WriteHuemimicCurve")
                << target;
            EXPECT_EQ(ReadFile(Path("source.hist")), source);
        }
    }
}

// A source that fails at frame 5 of 10, with a host error or with an error of
// its own kind: the measurement ends there and the previous file stays.
class FailingAtFrame final : public GenericVideoFilter {
public:
    FailingAtFrame(PClip child, bool host_error)
        : GenericVideoFilter(std::move(child)), host_error_(host_error) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        requests_.push_back(n);
        if (n == 5) {
            if (host_error_) env->ThrowError("Source: frame 5 cannot be decoded");
            throw std::runtime_error("the disk went away");
        }
        return child->GetFrame(n, env);
    }
    const std::vector<int>& Requests() const { return requests_; }

private:
    bool host_error_;
    std::vector<int> requests_;
};

TEST_F(FaultTest, ASourceThatFailsMidwayLeavesThePreviousHistogram) {
    struct Row {
        const char* function;
        int pixel_type;
        int every;
        std::vector<int> requests;
    };
    const std::vector<Row> rows = {
        {"WriteHistogram", VideoInfo::CS_YV12, 1, {0, 1, 2, 3, 4, 5}},
        {"WriteHistogram", VideoInfo::CS_BGR32, 1, {0, 1, 2, 3, 4, 5}},
        {"WriteHistogram", VideoInfo::CS_I420, 5, {0, 5}},
        {"WritePolarHistogram", VideoInfo::CS_YV12, 1, {0, 1, 2, 3, 4, 5}},
        {"WritePolarHistogram", VideoInfo::CS_I420, 5, {0, 5}},
    };
    const std::string previous = ReadFile(Path("source.polar"));
    for (const Row& row : rows) {
        for (const bool host_error : {true, false}) {
            const std::string label = std::string(row.function) + " " + PixelTypeName(row.pixel_type) +
                                      " every " + std::to_string(row.every) +
                                      (host_error ? ", host error" : ", other error");
            ScratchDirectory outputs;
            const std::string out = outputs.Path("measured");
            WriteFile(out, previous);
            auto* failing = new FailingAtFrame(PatternClip(&host_.Env(), row.pixel_type, 10), host_error);
            const PClip clip(failing);
            EXPECT_EQ(HostErrorOf([&] {
                          host_.Call(row.function, {clip, out}, {{"every", row.every}});
                      }),
                      host_error ? std::string("Source: frame 5 cannot be decoded")
                                 : std::string(row.function) + ": the disk went away")
                << label;
            EXPECT_EQ(failing->Requests(), row.requests) << label;
            EXPECT_EQ(ReadFile(out), previous) << label;
            EXPECT_EQ(DirectoryEntries(outputs.Root()), std::vector<std::string>{"measured"}) << label;
        }
    }
}

}  // namespace

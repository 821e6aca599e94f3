// Regular Y4M and raw files serve the threads that count frames views of
// their mapped pages: the same samples as frames read, never writable, and
// gone from the resident set once let go; a file that shrinks under the
// mapping ends the measuring with an error, not with SIGBUS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "frameserver/environment/frame_counting.h"
#include "frameserver/environment/script_environment.h"
#include "frameserver/sources/raw_source.h"
#include "frameserver/sources/y4m_source.h"
#include "tests/support/test_support.h"

using namespace avs25;

namespace {

constexpr int kWidth = 1024;  // rows of whole pages: a frame holds whole pages to let go
constexpr int kHeight = 256;
constexpr int kFrames = 6;

std::uint8_t Sample(int frame, int plane, std::size_t i) {
    return static_cast<std::uint8_t>(frame * 41 + plane * 13 + static_cast<int>(i % 251));
}

// A Y4M file of kFrames frames; `tag` lengthens the stream header (an odd
// one puts the samples of each 16-bit frame at odd offsets).
std::string Y4MFile(const std::string& colorspace, int sample_bytes, const std::string& tag) {
    std::string bytes = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) +
                        " F25:1 Ip A1:1 C" + colorspace + tag + "\n";
    const std::size_t luma = static_cast<std::size_t>(kWidth) * kHeight * sample_bytes;
    for (int f = 0; f < kFrames; ++f) {
        bytes += "FRAME\n";
        const std::size_t sizes[3] = {luma, luma / 4, luma / 4};
        for (int p = 0; p < 3; ++p)
            for (std::size_t i = 0; i < sizes[p]; ++i) bytes += static_cast<char>(Sample(f, p, i));
    }
    return bytes;
}

// Counts by calling `body` with each item's frame, on the counting workers.
class FrameVisitor final : public FrameCounting {
public:
    FrameVisitor(IClip& clip, IScriptEnvironment* env, std::function<void(int, const PVideoFrame&)> body)
        : clip_(clip), env_(env), body_(std::move(body)) {}
    void Prepare(int) override {}
    void Count(int, int item) override { body_(item, clip_.GetFrame(item, env_)); }

private:
    IClip& clip_;
    IScriptEnvironment* env_;
    std::function<void(int, const PVideoFrame&)> body_;
};

std::vector<std::vector<std::uint8_t>> Content(const PVideoFrame& frame) {
    return {PlaneBytes(frame, PLANAR_Y), PlaneBytes(frame, PLANAR_U), PlaneBytes(frame, PLANAR_V)};
}

// Kilobytes of the process's resident set in the mapping that holds `address`.
long ResidentKilobytesAround(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = target >= begin && target < end;
            continue;
        }
        if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

class MappedFramesTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    ScriptEnvironment env;
};

TEST_F(MappedFramesTest, CountingThreadsSeeTheFileItselfOthersReadFramesOfTheirOwn) {
    struct Case {
        const char* name;
        std::string colorspace;
        int sample_bytes;
        std::string tag;
    };
    // The tags make stream headers of both lengths, even and odd.
    const Case cases[] = {
        {"8-bit", "420jpeg", 1, ""},
        {"8-bit", "420jpeg", 1, " XA"},
        {"16-bit", "420p16", 2, ""},
        {"16-bit", "420p16", 2, " XA"},
    };
    int odd_16_bit_offsets = 0;
    for (const Case& c : cases) {
        const std::string path = scratch.Path("clip.y4m");
        WriteFile(path, Y4MFile(c.colorspace, c.sample_bytes, c.tag));
        Y4MSource source(path, 0, &env);
        // Every frame's samples are at the header's length plus whole, even-sized frames.
        const bool odd = source.Header().length % 2 == 1;
        SCOPED_TRACE(std::string(c.name) + (odd ? ", odd offsets" : ", even offsets"));
        // A 16-bit sample at an odd address is not one a kernel may read: such frames are read.
        const bool aligned = c.sample_bytes == 1 || !odd;
        if (c.sample_bytes == 2 && odd) ++odd_16_bit_offsets;
        std::vector<std::vector<std::vector<std::uint8_t>>> read(kFrames);
        for (int n = 0; n < kFrames; ++n) read[n] = Content(source.GetFrame(n, &env));
        // Fewer workers count frames read: they counted mapped pages more slowly.
        for (const int workers : {1, 3, 4}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            const bool mapped = aligned && workers >= 4;
            FrameVisitor visitor(source, &env, [&](int n, const PVideoFrame& frame) {
                const std::uint8_t* file_bytes = frame->GetReadPtr(PLANAR_Y);
                const bool in_mapping = frame->GetPitch(PLANAR_Y) == frame->GetRowSize(PLANAR_Y);
                EXPECT_EQ(in_mapping, mapped) << "frame " << n;
                EXPECT_EQ(Content(frame), read[n]) << "frame " << n;
                if (!in_mapping) return;
                EXPECT_FALSE(frame->IsWritable());
                // A filter that changes it gets a copy, and the file keeps its bytes.
                PVideoFrame copy = frame;
                EXPECT_TRUE(env.MakeWritable(&copy));
                EXPECT_NE(copy->GetReadPtr(PLANAR_Y), file_bytes);
                copy->GetWritePtr(PLANAR_Y)[0] ^= 0xFF;
                EXPECT_EQ(Content(frame), read[n]);
            });
            CountFramesInParallel(kFrames, 1, workers, visitor);
        }
    }
    EXPECT_EQ(odd_16_bit_offsets, 1);
}

TEST_F(MappedFramesTest, RawFilesAreMappedAsY4MFilesAre) {
    const std::size_t frame_bytes = static_cast<std::size_t>(kWidth) * kHeight * 3 / 2;
    std::string bytes;
    for (int f = 0; f < kFrames; ++f)
        for (std::size_t i = 0; i < frame_bytes; ++i) bytes += static_cast<char>(Sample(f, 0, i));
    const std::string path = scratch.Path("clip.yuv");
    WriteFile(path, bytes);
    VideoInfo vi = MakeVideoInfo(VideoInfo::CS_I420, kWidth, kHeight, 0);
    RawSource source(path, vi, &env, 0);
    std::vector<std::vector<std::vector<std::uint8_t>>> read(kFrames);
    for (int n = 0; n < kFrames; ++n) read[n] = Content(source.GetFrame(n, &env));
    std::atomic<int> mapped{0};
    FrameVisitor visitor(source, &env, [&](int n, const PVideoFrame& frame) {
        if (frame->GetPitch(PLANAR_Y) == frame->GetRowSize(PLANAR_Y)) ++mapped;
        EXPECT_EQ(Content(frame), read[n]) << "frame " << n;
    });
    CountFramesInParallel(kFrames, 1, 4, visitor);
    EXPECT_EQ(mapped, kFrames);
}

TEST_F(MappedFramesTest, FramesLetGoLeaveTheResidentSet) {
    const std::string path = scratch.Path("clip.y4m");
    WriteFile(path, Y4MFile("420jpeg", 1, ""));
    Y4MSource source(path, 0, &env);
    std::mutex mutex;
    const std::uint8_t* mapping = nullptr;
    long while_held = 0;
    FrameVisitor visitor(source, &env, [&](int, const PVideoFrame& frame) {
        std::uint64_t sum = 0;
        for (const auto& plane : Content(frame))
            for (const std::uint8_t byte : plane) sum += byte;
        EXPECT_GT(sum, 0u);
        const std::lock_guard<std::mutex> lock(mutex);
        mapping = frame->GetReadPtr(PLANAR_Y);
        while_held = std::max(while_held, ResidentKilobytesAround(mapping));
    });
    CountFramesInParallel(kFrames, 1, 4, visitor);
    const long frame_kilobytes = kWidth * kHeight * 3 / 2 / 1024;
    EXPECT_GE(while_held, frame_kilobytes / 2);
    // What is left is at most what the kernel mapped around a fault past
    // the frame being read (64 KiB), far below the file's size.
    EXPECT_LE(ResidentKilobytesAround(mapping), 64 * kFrames);
    EXPECT_GE(frame_kilobytes, 3 * 64);
}

TEST_F(MappedFramesTest, AFileThatShrinksWhileItIsCountedIsAnErrorNotASignal) {
    const std::string path = scratch.Path("clip.y4m");
    const std::string bytes = Y4MFile("420jpeg", 1, "");
    WriteFile(path, bytes);
    Y4MSource source(path, 0, &env);
    std::uint64_t zeros = 0;
    const int last = kFrames - 1;
    FrameVisitor visitor(source, &env, [&](int n, const PVideoFrame& frame) {
        if (n != last) return;
        // Cut inside the frame before: the last frame's pages are past the end
        // now, and no frame after it would tell.
        const std::size_t frame_bytes = static_cast<std::size_t>(kWidth) * kHeight * 3 / 2 + 6;
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() - frame_bytes - frame_bytes / 2)),
                  0);
        for (const std::uint8_t byte : PlaneBytes(frame, PLANAR_Y)) zeros += byte == 0;
    });
    try {
        CountFramesInParallel(kFrames, 1, 4, visitor);
        ADD_FAILURE() << "a file that shrank was counted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + path +
                      "' has shrunk since it was opened: its frames past the new end were read as zeros, so "
                      "nothing measured from them is kept");
    }
    EXPECT_EQ(zeros, static_cast<std::uint64_t>(kWidth) * kHeight);
    // Every frame asked for afterwards is refused, mapped or read, even one the file still holds.
    FrameVisitor after(source, &env, [](int, const PVideoFrame&) {});
    EXPECT_THROW(CountFramesInParallel(kFrames, 1, 4, after), AvisynthError);
    EXPECT_THROW(source.GetFrame(3, &env), AvisynthError);
}

}  // namespace

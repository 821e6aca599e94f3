/*
 * Checks write-back that runs while a file is still being written. WriteBackPacer is tested as
 * plain arithmetic: told of each growth, it answers with a range to start and a range to wait for.
 * FileReplacement and WriteBehind are then driven on real descriptors, where the caller writes
 * first and reports the size through Grew afterwards.
 */
#include "io/write_behind.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/file_replacement.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::uint64_t kChunk = WriteBackPacer::kChunkBytes;
constexpr std::uint64_t kWindow = WriteBackPacer::kChunksInFlight * kChunk;

TEST(WriteBackPacerTest, StartsEveryWholeChunkOnceAndWaitsAWindowBehind) {
    struct Row {
        const char* name;
        std::vector<std::uint64_t> growths;
    };
    // The second row reaches the first chunk's end exactly, passes it by one byte, then does the
    // same at the second chunk.
    const std::vector<Row> rows = {
        {"frame-sized writes", std::vector<std::uint64_t>(200, 3110406)},
        {"writes of one byte about a chunk's end", {kChunk - 1, 1, 1, kChunk - 2, 1, 1}},
        {"one write of many windows", {5 * kWindow + 17, 1, kChunk}},
        {"chunk-sized writes", std::vector<std::uint64_t>(3 * WriteBackPacer::kChunksInFlight, kChunk)},
        {"less than a chunk", {kChunk - 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBackPacer pacer;
        std::uint64_t written = 0, started = 0, waited = 0;
        for (const std::uint64_t growth : row.growths) {
            written += growth;
            const WriteBackPacer::Steps steps = pacer.Grew(growth);
            if (steps.start.length > 0) {
                // Each range begins where the previous one ended, so no byte is skipped or started
                // twice.
                EXPECT_EQ(steps.start.offset, started);
                started += steps.start.length;
            }
            if (steps.wait.length > 0) {
                EXPECT_EQ(steps.wait.offset, waited);
                waited += steps.wait.length;
            }
            // Only bytes written, in whole chunks, all but the last part-chunk.
            EXPECT_EQ(started, written / kChunk * kChunk);
            // Never waits for a range not started; never lets more than a window wait.
            EXPECT_LE(waited, started);
            // One growth of 5 windows and 17 bytes starts 5 windows and waits for 4, leaving
            // exactly one in flight.
            EXPECT_EQ(started - waited, std::min(started, kWindow));
        }
    }
}

TEST(WriteBehindTest, ALargeReplacementHasEveryByteAndTheOldFileUntilCommit) {
    ScratchDirectory scratch;
    const std::string target = scratch.Path("out.bin");
    WriteFile(target, "old");
    FileReplacement replacement;
    ASSERT_EQ(replacement.Begin(target, nullptr), 0);
    // Odd-sized writes, past several windows, so that write-back runs and waits mid-file.
    std::string expected;
    std::string block(1000003, '\0');
    for (int i = 0; expected.size() < 2 * kWindow + kChunk / 3; ++i) {
        // The marks change with i, so a block lost, repeated or out of order shows up in the
        // comparison.
        for (std::size_t j = 0; j < block.size(); j += 4093) block[j] = static_cast<char>(i * 31 + j);
        ASSERT_EQ(write(replacement.Descriptor(), block.data(), block.size()),
                  static_cast<ssize_t>(block.size()));
        ASSERT_EQ(replacement.Grew(block.size()), 0);
        expected += block;
    }
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_EQ(replacement.Commit(), 0);
    const std::string actual = ReadFile(target);
    EXPECT_EQ(actual.size(), expected.size());
    // Compared as a bool so that a failure prints the difference, not both files.
    EXPECT_TRUE(actual == expected) << Difference(actual, expected);
}

TEST(WriteBehindTest, ADescriptorThatCannotWriteBackEarlyIsLeftToTheFinalSync) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    WriteBehind pipe_behind(ends[1]);
    EXPECT_EQ(pipe_behind.Grew(2 * kChunk), 0);
    // By the pacer's rule this growth also makes waits due, not just starts.
    EXPECT_EQ(pipe_behind.Grew(kWindow), 0);
    close(ends[0]);
    close(ends[1]);
    // A closed descriptor is an error the writer must hear of.
    WriteBehind closed(ends[1]);
    // A whole chunk is the least growth that starts write-back, and so the least that can meet the
    // error. Nothing may open a descriptor after the close above, or the number could be in use
    // again.
    EXPECT_EQ(closed.Grew(kChunk), EBADF);
}

}  // namespace

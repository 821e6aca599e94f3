/*
 * Checks when a ScriptFiles object lets a script write to a path, by comparing the text of
 * OutputRefusal with an expected message, or with an empty string when the write may go ahead.
 * Reads and writes are recorded first through Read and Wrote, and the refusal is asked for
 * afterwards. A table covers such histories under both Rewrites settings. The later tests cover
 * how long a FileUse lasts, a writer that leaves its own use out, and device names.
 */
#include "io/script_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Rewrites = ScriptFiles::Rewrites;

// What a script did before it names an output, and what each kind of host
// says of that output then ("" when it may be written).
struct Row {
    const char* label;
    std::function<void(ScriptFiles&, std::vector<FileUse>&, const ScratchDirectory&)> before;
    std::string output;  // a name in the scratch directory
    // Both expectations hold only the tail of the message; the test puts the quoted output path in
    // front, and an empty tail stays empty.
    std::string in_our_run;
    std::string in_an_editor;  // AviSynth+ and VapourSynth
};

TEST(ScriptFilesTest, RefusesWhatTheScriptStillNeedsAndOurRunAWriteTwice) {
    const auto read_and_end = [](const char* file, const char* reader) {
        return [=](ScriptFiles& files, std::vector<FileUse>&, const ScratchDirectory& dir) {
            files.Read(dir.Path(file), reader);  // the use ends at once, as a function's does
        };
    };
    const auto held = [](const char* file, const char* reader) {
        return [=](ScriptFiles& files, std::vector<FileUse>& live, const ScratchDirectory& dir) {
            // The row's vector owns the use, so it is still alive when the refusal is asked for.
            live.push_back(files.Read(dir.Path(file), reader));
        };
    };
    const auto wrote = [](const char* file, const char* writer) {
        return [=](ScriptFiles& files, std::vector<FileUse>&, const ScratchDirectory& dir) {
            files.Wrote(dir.Path(file), writer);
        };
    };
    const auto then = [](auto first, auto second) {
        return [=](ScriptFiles& files, std::vector<FileUse>& live, const ScratchDirectory& dir) {
            first(files, live, dir);
            second(files, live, dir);
        };
    };
    const std::string also = " is also an input of ";
    // An ended read blocks its file under both settings when the script did not write that file
    // before. After a write, the editor setting forgets the ended read and counts only live uses,
    // while kRefused still answers, and names the reader rather than the earlier writer.
    const std::vector<Row> rows = {
        {"nothing read or written", [](auto&, auto&, const auto&) {}, "a.hist", "", ""},
        {"a live filter was built from it", held("a.hist", "Huemimic"), "a.hist", also + "Huemimic",
         also + "Huemimic"},
        {"a live filter, by a link's name", held("a.hist", "Huemimic"), "link.hist", also + "Huemimic",
         also + "Huemimic"},
        {"a live filter, through a folder and back", held("a.hist", "Huemimic"), "sub/../a.hist",
         also + "Huemimic", also + "Huemimic"},
        {"a live filter was built from another file", held("b.hist", "Huemimic"), "a.hist", "", ""},
        {"a function read the file it was given", read_and_end("a.hist", "WriteHuemimicCurve"), "a.hist",
         also + "WriteHuemimicCurve", also + "WriteHuemimicCurve"},
        {"written once", wrote("a.hist", "WriteHistogram"), "a.hist",
         " was written already by WriteHistogram", ""},
        {"written, then read by a function whose use ended",
         then(wrote("a.hist", "WriteHistogram"), read_and_end("a.hist", "WriteHuemimicCurve")), "a.hist",
         also + "WriteHuemimicCurve", ""},
        {"written, then a live filter was built from it",
         then(wrote("a.hist", "WriteHistogram"), held("a.hist", "Huemimic")), "a.hist", also + "Huemimic",
         also + "Huemimic"},
    };
    for (const Row& row : rows) {
        for (const Rewrites rewrites : {Rewrites::kRefused, Rewrites::kAllowedUnlessInUse}) {
            SCOPED_TRACE(std::string(row.label) +
                         (rewrites == Rewrites::kRefused ? ", in our run" : ", in an editor"));
            ScratchDirectory dir;
            WriteFile(dir.Path("a.hist"), "a");
            WriteFile(dir.Path("b.hist"), "b");
            // The link and the folder give a.hist two more spellings, link.hist and sub/../a.hist,
            // which the table expects to count as the same file.
            fs::create_symlink(dir.Path("a.hist"), dir.Path("link.hist"));
            fs::create_directory(dir.Path("sub"));
            const std::shared_ptr<ScriptFiles> files = ScriptFiles::Make(rewrites);
            std::vector<FileUse> live;
            row.before(*files, live, dir);
            const std::string& reason = rewrites == Rewrites::kRefused ? row.in_our_run : row.in_an_editor;
            const std::string output = dir.Path(row.output);
            // The message quotes the path as the script spelled it, so a refusal for link.hist
            // names the link and not a.hist.
            EXPECT_EQ(files->OutputRefusal(output),
                      reason.empty() ? "" : "the output '" + output + "'" + reason);
        }
    }
}

TEST(ScriptFilesTest, AFilterFreedLetsAnEditorWriteItsFileAgain) {
    ScratchDirectory dir;
    const std::string path = dir.Path("a.hist");
    WriteFile(path, "a");
    const std::shared_ptr<ScriptFiles> files = ScriptFiles::Make(Rewrites::kAllowedUnlessInUse);
    // The write has to come before the read: without it the ended read would go on blocking the
    // file, as the table above shows.
    files->Wrote(path, "WriteHistogram");
    std::optional<FileUse> filter = files->Read(path, "Huemimic");
    FileUse moved = std::move(*filter);
    filter.reset();  // a moved-from use ends nothing
    EXPECT_EQ(files->OutputRefusal(path), "the output '" + path + "' is also an input of Huemimic");
    // Assigning an empty use ends the one that was held here.
    moved = FileUse();
    EXPECT_EQ(files->OutputRefusal(path), "");
}

TEST(ScriptFilesTest, AWriterMayReplaceItsOwnInputOnlyWhenNoOneElseHoldsIt) {
    ScratchDirectory dir;
    const std::string path = dir.Path("a.polar");
    WriteFile(path, "a");
    for (const Rewrites rewrites : {Rewrites::kRefused, Rewrites::kAllowedUnlessInUse}) {
        const std::shared_ptr<ScriptFiles> files = ScriptFiles::Make(rewrites);
        const FileUse own = files->Read(path, "CopyPolarHistogram");
        // Passing the writer's own Id leaves out just that use. The second read of the same path
        // below has another Id and brings the refusal back.
        EXPECT_EQ(files->OutputRefusal(path, own.Id()), "");
        const FileUse filter = files->Read(path, "PolarHuemimic");
        EXPECT_EQ(files->OutputRefusal(path, own.Id()),
                  "the output '" + path + "' is also an input of PolarHuemimic");
    }
}

TEST(ScriptFilesTest, DevicesAndTheProcesssStreamsAreWrittenInPlace) {
    // Uses the stricter setting with both a live read and an earlier write, either of which would
    // refuse an ordinary file.
    const std::shared_ptr<ScriptFiles> files = ScriptFiles::Make(Rewrites::kRefused);
    for (const char* name : {"/dev/null", "/dev/stdout"}) {
        const FileUse use = files->Read(name, "Huemimic");
        files->Wrote(name, "WriteHistogram");
        EXPECT_EQ(files->OutputRefusal(name), "") << name;
    }
}

}  // namespace

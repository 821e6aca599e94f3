// What the functions of one script environment did with files, kept by every
// host (ours per run, AviSynth+ per environment, VapourSynth per core) so that
// no output replaces a file the script still needs: a file a function is
// reading or a filter alive was built from, a file a function of the script
// read, or, in a run of our own, a file the run wrote already. Files are kept
// by where their names lead and compared afresh each time (io/file_identity.h).
// Its operations are virtual, like those of io/run_files.h, so that the
// plug-in library, which holds its own copy of io/, runs the code of the
// host that made the record.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ScriptFiles;

// A file in use by a function while it runs, or by the filter it built for as
// long as that filter lives; the file may not be replaced until it ends.
class FileUse {
public:
    FileUse() = default;
    FileUse(std::shared_ptr<ScriptFiles> files, std::uint64_t id) : files_(std::move(files)), id_(id) {}
    FileUse(FileUse&& other) noexcept = default;
    FileUse& operator=(FileUse&& other) noexcept;
    FileUse(const FileUse&) = delete;
    FileUse& operator=(const FileUse&) = delete;
    ~FileUse() { End(); }

    std::uint64_t Id() const { return id_; }

private:
    void End() noexcept;

    std::shared_ptr<ScriptFiles> files_;
    std::uint64_t id_ = 0;
};

class ScriptFiles : public std::enable_shared_from_this<ScriptFiles> {
public:
    virtual ~ScriptFiles() = default;

    enum class Rewrites {
        // One run, one script: a file is written once.
        kRefused,
        // An editor or a Python session measures again and again in one
        // environment: a file it wrote may be written again, and read by
        // its functions, unless a live filter was built from it.
        kAllowedUnlessInUse,
    };

    static std::shared_ptr<ScriptFiles> Make(Rewrites rewrites);

    // Records that `reader` (a function name) reads `name`, and holds it in
    // use until the returned use ends.
    virtual FileUse Read(const std::string& name, const std::string& reader);
    // "" when `name` may be written now, else why not: "the output 'x' is
    // also an input of Huemimic". `own_input`: the id of the writer's own use
    // of a file it has read whole before it writes (0: none), which may be it.
    virtual std::string OutputRefusal(const std::string& name, std::uint64_t own_input = 0);
    // `writer` has written `name`.
    virtual void Wrote(const std::string& name, const std::string& writer);

private:
    friend class FileUse;
    struct Entry {
        std::uint64_t id = 0;
        std::string path;
        std::string function;
    };

    explicit ScriptFiles(Rewrites rewrites) : rewrites_(rewrites) {}
    virtual void EndUse(std::uint64_t id);

    const Rewrites rewrites_;
    // Filters are freed, and in VapourSynth built, on any thread.
    std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::vector<Entry> uses_;
    std::vector<Entry> reads_;
    std::vector<Entry> writes_;
};

// A regular file mapped for reading, so that measuring counts the page
// cache's own bytes: a frame read with preadv is copied once into memory of
// its own and read again to be counted, which holds a measuring run at
// memory speed (a 2160p WriteHistogram of 300 frames with 15 workers took
// 0.151 s reading its frames, 0.117 s counting the mapped pages).
//
// A file that shrinks under a mapping would end the run with SIGBUS at the
// first page past its new end. The process's handler maps zeros from there
// to the end of the mapping instead and notes the fault; the file's source
// then refuses every frame, and the counting that may have met the zeros
// refuses to go on (ThrowIfMappedFilesShrank), so the run ends with an
// error, as for a file that shrinks between two reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host_interface.h"

class MappedFile : public std::enable_shared_from_this<MappedFile> {
public:
    // Null when the file is not mapped (empty, more than a process may map,
    // more than 64 files mapped at once, or mmap refuses): the caller reads
    // it instead. `name` is the file as messages name it.
    static std::shared_ptr<MappedFile> Map(int fd, std::uint64_t size, const std::string& name);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::uint64_t Size() const { return size_; }
    // True once a read met a page past the end of the file.
    bool Shrank() const;

    // A frame whose planes (layouts of `planes`, offsets from `offset` in
    // the file) are the file's bytes. It is never writable while the
    // mapping lives: a filter that changes it gets a copy from
    // MakeWritable. When it goes, its pages leave the process's resident
    // set (they stay in the page cache), so that a run over a whole file
    // holds no more of it than the frames in use.
    avs25::PVideoFrame Frame(std::uint64_t offset, std::size_t bytes, const avs25::PlaneLayout (&planes)[3]);

private:
    class View;
    MappedFile(std::uint8_t* data, std::uint64_t size, int slot);
    void Release(std::uint64_t offset, std::size_t bytes) const;

    std::uint8_t* const data_;
    const std::uint64_t size_;
    const int slot_;  // in the handler's table
    // Held as long as the mapping: every frame shares it, so none is writable.
    avs25::CountedHandle<avs25::VideoFrameBuffer> buffer_;
};

// Reads of mapped files that met a page past the end, in this process so far.
std::uint64_t MappedFileFaults();
// Raises std::runtime_error naming the mapped files that shrank, when
// MappedFileFaults() has moved past `faults`.
void ThrowIfMappedFilesShrank(std::uint64_t faults);

// What the steps that every frame server's creators share (files, histogram
// readers, measuring) need of the host that called the creator: its error,
// which unwinds the creator, its record of the run's files, if it keeps one,
// the record of what the script's functions did with files, and its workers,
// if it lends them. Our own script environment is one; each
// other host's adapter wraps its environment in one.
#pragma once

#include <cstdlib>

#include "core/frame_counting.h"

class RunFiles;
class ScriptFiles;

class CreatorHost {
public:
    // Raises the host's error with a fixed message; never returns.
    [[noreturn]] void ThrowError(const char* message) {
        RaiseError(message);
        std::abort();  // RaiseError always throws
    }

    // The host's record of the files its run reads and writes, which every
    // file a function opens goes through (io/run_files.h); null when the
    // host keeps none.
    virtual RunFiles* Files() { return nullptr; }
    // What the functions of this script environment (our run, an AviSynth+
    // environment, a VapourSynth core) read and wrote (io/script_files.h);
    // every host keeps one, and it outlives the filters built from it.
    virtual ScriptFiles* FunctionFiles() { return nullptr; }

    // Counts items 0..items-1, each once; item k reads frame k * step of a
    // clip. A host with workers may share them out: items start in ascending
    // order, and only while their frame is fewer frames past the lowest item
    // not yet counted than there are workers (so that a source that is read
    // in order is asked within a window of that many frames); when items
    // fail, the others end and the error of the lowest failing item is
    // raised, as counting in order would. This default counts them in order
    // on the calling thread.
    virtual void CountFrames(int items, int step, FrameCounting& counting) {
        static_cast<void>(step);
        counting.Prepare(1);
        for (int item = 0; item < items; ++item) counting.Count(0, item);
    }

protected:
    CreatorHost() = default;
    CreatorHost(const CreatorHost&) = default;
    CreatorHost& operator=(const CreatorHost&) = default;
    virtual ~CreatorHost() = default;

    // Throws the host's error; each host implements it.
    virtual void RaiseError(const char* message) = 0;
};

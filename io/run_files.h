// What a process knows of the files of its run, asked by everything that
// opens a file for it: which names are its standard streams, which files the
// run itself holds (its script, its output), and where its temporaries are
// tracked. A host implements it; the plug-in reaches it through its
// environment. What the script's functions read and wrote is kept apart, by
// every host (io/script_files.h).
#pragma once

#include <string>

#include "io/temporary_files.h"

class RunFiles {
public:
    virtual ~RunFiles() = default;

    // "" when the run may read `name`, else why not: "the input 'x' is also
    // the command's output".
    virtual std::string InputRefusal(const std::string& name) = 0;
    // "" when `name` may be written, else why not, naming both roles: "the
    // output 'x' is the script itself".
    virtual std::string OutputRefusal(const std::string& name) = 0;
    // 0, 1 or 2 when `name` is one of the process's standard streams, by
    // name (/dev/stdout) or as the same regular file; -1 when it is none.
    virtual int StandardStreamOf(const std::string& name) = 0;
    // Where writes to a standard stream go: the descriptor as it was when
    // the process started (-1 when it was closed).
    virtual int StandardStreamDescriptor(int stream) = 0;
    virtual TemporaryFiles& Temporaries() = 0;
};

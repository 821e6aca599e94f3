// The temporary files that outputs are written to before they replace their
// targets. Every output names its temporary ".<name>.tmp-XXXXXX" beside the
// target (X: letters and digits). A process that can be interrupted keeps
// track of its temporaries through this interface so that it can remove
// them; the three steps are one call each so that an implementation can
// make each atomic with its clean-up.
#pragma once

#include <string>

class TemporaryFiles {
public:
    virtual ~TemporaryFiles() = default;
    // Creates `path` (exclusively, mode 0666 less the umask); the descriptor, or -1 and errno.
    virtual int Create(const std::string& path) = 0;
    // Renames `path` over `target`; 0, or -1 and errno (the temporary then stays, to be removed).
    virtual int MoveIntoPlace(const std::string& path, const std::string& target) = 0;
    virtual void Remove(const std::string& path) = 0;
};

// ".<name>.tmp-" beside `target`, followed by six random letters and digits.
std::string TemporaryNameFor(const std::string& target);

// The plain system call of Create, for implementations and for a process
// that keeps no account of its temporaries.
int CreateExclusively(const std::string& path);

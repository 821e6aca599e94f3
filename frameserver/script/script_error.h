// Where a script went wrong: every syntax and run-time error of a script is
// raised as one of these, its message led by "<script>:<line>:<column>: ".
#pragma once

#include <string>

#include "plugin/host_interface.h"

struct SourcePosition {
    int line = 1;
    int column = 1;  // in bytes, from 1
};

class ScriptError : public avs25::AvisynthError {
public:
    ScriptError(const std::string& script, SourcePosition position, const std::string& message)
        : avs25::AvisynthError(script + ":" + std::to_string(position.line) + ":" +
                               std::to_string(position.column) + ": " + message),
          position_(position) {}

    SourcePosition Position() const { return position_; }

private:
    SourcePosition position_;
};

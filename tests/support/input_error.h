// What a histogram reader says of bad input: the description of the
// HistogramInputError that read() raises, or "no error" when it raises
// none, so that a test compares one string whichever way the read went.
#pragma once

#include <string>

#include "histogram/histogram_input_error.h"

template <typename Read>
std::string InputErrorOf(const Read& read) {
    try {
        read();
    } catch (const HistogramInputError& error) {
        return error.Description();
    }
    return "no error";
}

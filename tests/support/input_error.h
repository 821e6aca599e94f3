// What a histogram reader says of bad input: the description (its what())
// of the HistogramInputError that read() raises, or "no error" when it
// raises none, so that a test compares one string whichever way the read went.
#pragma once

#include <string>

#include "histogram/histogram_input_error.h"
#include "tests/support/error_message.h"

template <typename Read>
std::string InputErrorOf(const Read& read) {
    return ErrorMessageOf<HistogramInputError>(read);
}

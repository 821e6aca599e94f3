// Raised by the histogram file readers. It carries a short description of what
// is wrong and where ("line 2: expected label U, found V"), so that the
// functions that read histograms can report it through the host.
#pragma once

#include <stdexcept>
#include <string>

class HistogramInputError : public std::runtime_error {
public:
    explicit HistogramInputError(const std::string& description) : std::runtime_error(description) {}
    const char* Description() const noexcept { return what(); }
};

// A fixture for the analysis functions over files on disk: a host with them
// registered, and histogram files written into a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frameserver/analysis/analysis_functions.h"
#include "frameserver/environment/script_environment.h"
#include "histogram/channel_histogram_file.h"
#include "histogram/polar_histogram_file.h"
#include "tests/support/test_support.h"

class AnalysisFunctionTest : public ::testing::Test {
protected:
    AnalysisFunctionTest() { RegisterAnalysisFunctions(env_); }

    // Each writes the file and returns its path.
    std::string Channel(const std::string& name, const ChannelHistogram& histogram, bool rgb = false) {
        std::ostringstream text;
        rgb ? WriteRGBHistogram(text, histogram) : WriteYUVHistogram(text, histogram);
        WriteFile(scratch_.Path(name), text.str());
        return scratch_.Path(name);
    }

    std::string Polar(const std::string& name, const PolarHistogram& histogram) {
        std::ostringstream text;
        WritePolarHistogramFile(text, histogram);
        WriteFile(scratch_.Path(name), text.str());
        return scratch_.Path(name);
    }

    ScriptEnvironment env_;
    ScratchDirectory scratch_;
};

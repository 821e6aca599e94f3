// The joint histogram reader on arbitrary bytes. A file that reads must hold
// ordered, distinct, occupied bins inside its cube with a total that fits;
// written back, it reads as the very same histogram (counts are exact).
// Every refusal names its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "histogram/joint_histogram_file.h"

namespace {

bool Read(std::string_view text, JointHistogram& histogram) {
    try {
        histogram = ReadJointHistogramText(text);
    } catch (const HistogramInputError& error) {
        if (std::string(error.Description()).rfind("line ", 0) != 0) std::abort();
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JointHistogram histogram;
    if (!Read(std::string_view(reinterpret_cast<const char*>(data), size), histogram)) return 0;
    if (histogram.occupied.empty() || histogram.bins < 2 || histogram.bins > 256) std::abort();
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < histogram.occupied.size(); ++i) {
        const JointBin& bin = histogram.occupied[i];
        for (const int index : {bin.red, bin.green, bin.blue}) {
            if (index < 0 || index >= histogram.bins) std::abort();
        }
        if (bin.count == 0 || bin.count > UINT64_MAX - total) std::abort();
        total += bin.count;
        if (i > 0 &&
            JointBinCode(histogram.occupied[i - 1], histogram.bins) >= JointBinCode(bin, histogram.bins)) {
            std::abort();
        }
    }
    std::ostringstream out;
    WriteJointHistogramFile(out, histogram);
    JointHistogram again;
    if (!Read(out.str(), again) || !(again == histogram)) std::abort();
    return 0;
}

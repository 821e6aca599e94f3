/*
 * Loads a curve from the start of an input file and returns it only when every byte was filled;
 * otherwise the host's error unwinds the caller.
 */
#include "plugin/curve_map_file.h"

#include <cstddef>
#include <istream>
#include <string>

namespace {

constexpr const char* kFunction = "ApplyAMP";

}  // namespace

Curve ReadCurveMap(InputFile& file, CreatorHost* env) {
    if (!file.IsOpen()) RaiseReadError(env, kFunction, "curve map file", file.Path(), file.Failure());
    Curve curve{};
    file.Stream().read(reinterpret_cast<char*>(curve.data()), static_cast<std::streamsize>(curve.size()));
    // The bytes the last read delivered: 256 when the curve is full, 0 for an empty file.
    const auto got = static_cast<std::size_t>(file.Stream().gcount());
    if (got < curve.size()) {
        // A file that merely ends early sets eof and fail but not bad, and is reported by its size
        // below.
        if (file.Stream().bad()) {
            RaiseReadError(env, kFunction, "curve map file", file.Path(), "read error");
        }
        const std::string message = std::string(kFunction) + ": '" + file.Path() + "' holds " +
                                    std::to_string(got) + (got == 1 ? " byte" : " bytes") +
                                    "; a curve map file needs 256.";
        env->ThrowError(message.c_str());
    }
    return curve;
}

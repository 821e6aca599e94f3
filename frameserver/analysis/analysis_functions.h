// Host script functions that look at histogram files rather than clips:
//   MatchPicture(source, target, picture)  writes an SVG picture of the match
//   HistogramDistance(a, b)                returns the distance report text
// Each tells channel and polar files apart by their content and refuses a
// channel file beside a polar one.
#pragma once

#include <string>

namespace avs25 {
class IScriptEnvironment;
}  // namespace avs25
class ScriptEnvironment;

// The functions behind the script functions, for the command line. Errors
// are raised through env, named "MatchPicture: ..." / "HistogramDistance: ...".
void WriteMatchPicture(const std::string& source_path, const std::string& target_path,
                       const std::string& picture_path, avs25::IScriptEnvironment* env);
std::string HistogramDistanceText(const std::string& a_path, const std::string& b_path,
                                  avs25::IScriptEnvironment* env);

void RegisterAnalysisFunctions(ScriptEnvironment& env);

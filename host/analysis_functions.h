// Host script functions that look at histogram files rather than clips:
//   MatchPicture(source, target, picture)  writes an SVG picture of the match
//   HistogramDistance(a, b)                returns the distance report text
// Each tells channel and polar files apart by their content and refuses a
// channel file beside a polar one.
#pragma once

#include <string>
#include <string_view>

class IScriptEnvironment;
class ScriptEnvironment;

enum class HistogramFileKind { kYUVChannel, kRGBChannel, kPolar };

// A file that starts with R holds R, G, B rows; otherwise the luma row is
// followed by the labels U and V in a polar file, by a row labelled U in a
// channel file. Anything else is taken as a YUV channel file, whose reader
// then says what is wrong.
HistogramFileKind DetectHistogramFileKind(std::string_view text);

// The functions behind the script functions, for the command line. Errors
// are raised through env, named "MatchPicture: ..." / "HistogramDistance: ...".
void WriteMatchPicture(const std::string& source_path, const std::string& target_path,
                       const std::string& picture_path, IScriptEnvironment* env);
std::string HistogramDistanceText(const std::string& a_path, const std::string& b_path,
                                  IScriptEnvironment* env);

void RegisterAnalysisFunctions(ScriptEnvironment& env);

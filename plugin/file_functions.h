// The functions that only read and write files, CopyPolarHistogram and
// WriteHuemimicCurve, as every frame server runs them: the output is
// replaced only when all went well.
#pragma once

#include <string>

#include "plugin/creator_host.h"

// Reads the polar histogram file `input` and writes it, normalised, to
// `output` (which may be `input`).
void CopyPolarHistogramFile(const std::string& input, const std::string& output, CreatorHost* env);

// Writes the matching curves of two channel histogram files labelled Y, U, V
// to `curve_file` (which the host may refuse to be one of them).
void WriteHuemimicCurveFile(const std::string& curve_file, const std::string& source,
                            const std::string& target, CreatorHost* env);

// The functions that write `.cube` files from histogram files,
// WriteTransferCube and WriteCurveCube, as every frame server runs them: the
// inputs are noted before the output opens (which refuses to be one of
// them), and the output is replaced only when all went well.
#pragma once

#include <string>

#include "plugin/creator_host.h"

struct TransferCubeArguments {
    std::string method = "idt";
    int size = 33;
    double strength = 1.0;
};

// The joint transfer of two joint histogram files (of the same bins) as a
// 3-D cube. Only files are known here, so the cube says that the matrix and
// range of the RGB they were measured in are not known.
void WriteTransferCubeFile(const std::string& cube_path, const std::string& source, const std::string& target,
                           const TransferCubeArguments& arguments, CreatorHost* env);

// The channel curves of two channel histogram files of RGB clips (labelled
// R, G, B) as a 1-D cube. A file labelled Y, U, V is refused: its curves are
// of luma and chroma, which no RGB column of a cube holds.
void WriteCurveCubeFile(const std::string& cube_path, const std::string& source, const std::string& target,
                        CreatorHost* env);

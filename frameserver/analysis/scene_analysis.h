// The distance report and the match picture of scene histogram files: a
// table with a row per scene (scene, frames, each channel's distances) and
// one SVG document holding a row of pictures per scene.
#pragma once

#include <string>
#include <vector>

#include "frameserver/analysis/histogram_distance.h"
#include "scenes/scene_list.h"

struct SceneDistances {
    Scene scene;
    std::vector<ChannelDistance> channels;  // the same channels in every row
};

// A header line naming the columns, then a row per scene, tab-separated:
// "scene\tframes\tY EMD (levels)\tY gap\t...", "0-119\t120\t5.67\t0.1234\t...".
// EMD is the earth mover's distance, gap the largest gap of the cumulative
// distributions (0 to 1), as in the one-file report.
std::string SceneDistanceTable(const std::vector<SceneDistances>& rows);

struct ScenePicture {
    Scene scene;
    std::string svg;  // a standalone document of a match picture
};

// One standalone SVG document: each scene's picture below the one before,
// under a caption "scene FIRST-LAST (N frames)". The ids of each picture are
// prefixed "scene-K-" (K from 1), so that they stay unique in the document.
std::string StackScenePictures(const std::vector<ScenePicture>& pictures);

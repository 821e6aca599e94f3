// What the scene targets require of what their readers say and let through:
// a refusal names the line at fault or says there is no scene, and the
// scenes read start at frame 0 and follow one another without a gap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "scenes/scene_list.h"

// `no_scene` is the reader's message for an input with no scene in it.
inline void RequireSceneRefusal(const SceneListInputError& error, const std::string& no_scene) {
    const std::string what = error.what();
    if (what.rfind("line ", 0) != 0 && what != no_scene) std::abort();
}

inline void RequireContiguousScenes(const SceneList& scenes) {
    if (scenes.empty() || scenes.front().first != 0) std::abort();
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        if (scenes[k].last < scenes[k].first) std::abort();
        if (k > 0 && scenes[k].first != scenes[k - 1].last + 1) std::abort();
    }
}

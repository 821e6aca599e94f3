// Scenes shown as "FIRST-LAST" in test failures.
#pragma once

#include <ostream>

#include "scenes/scene_list.h"

inline void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.first << '-' << scene.last; }

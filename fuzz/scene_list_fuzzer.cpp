// The scene list reader on arbitrary bytes. A list that reads must hold
// contiguous scenes from frame 0; it is written back and read again (the same
// list must come back), it covers a clip of exactly its frames, and a clip one
// frame shorter or longer is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "scene_checks.h"
#include "scenes/scene_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SceneList scenes;
    try {
        scenes = ParseSceneList(text);
    } catch (const SceneListInputError& error) {
        RequireSceneRefusal(error, "no scene in the list");
        return 0;
    }
    RequireContiguousScenes(scenes);

    std::ostringstream out;
    WriteSceneList(out, scenes, {"fuzz"});
    if (!(ParseSceneList(out.str()) == scenes)) std::abort();

    // Clip sizes as frame counts of int: a list to the largest frame fits no
    // clip, one to the frame before it no longer clip.
    constexpr int kLargest = std::numeric_limits<int>::max();
    const int last = scenes.back().last;
    if (last == kLargest) return 0;
    if (!(ParseSceneList(text, last + 1) == scenes)) std::abort();
    const auto refused = [&](int frames) {
        try {
            ParseSceneList(text, frames);
        } catch (const SceneListInputError&) {
            return true;
        }
        return false;
    };
    if (!refused(last)) std::abort();
    if (last < kLargest - 1 && !refused(last + 2)) std::abort();
    return 0;
}

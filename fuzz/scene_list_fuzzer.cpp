// The scene list reader on arbitrary bytes. A list that reads must hold
// contiguous scenes from frame 0; it is written back and read again (the same
// list must come back), it covers a clip of exactly its frames, and a clip one
// frame shorter or longer is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "scenes/scene_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SceneList scenes;
    try {
        scenes = ParseSceneList(text);
    } catch (const SceneListInputError& error) {
        const std::string what = error.what();
        if (what.rfind("line ", 0) != 0 && what != "no scene in the list") std::abort();
        return 0;
    }
    if (scenes.empty() || scenes.front().first != 0) std::abort();
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        if (scenes[k].last < scenes[k].first) std::abort();
        if (k > 0 && scenes[k].first != scenes[k - 1].last + 1) std::abort();
    }

    std::ostringstream out;
    WriteSceneList(out, scenes, {"fuzz"});
    if (!(ParseSceneList(out.str()) == scenes)) std::abort();

    const int last = scenes.back().last;
    if (last == 2147483647) return 0;  // no clip can hold it
    if (!(ParseSceneList(text, last + 1) == scenes)) std::abort();
    for (const int frames : {last, last + 2}) {
        try {
            ParseSceneList(text, frames);
            std::abort();
        } catch (const SceneListInputError&) {
        }
    }
    return 0;
}

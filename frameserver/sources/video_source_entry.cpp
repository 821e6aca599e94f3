// The entry point of libhuemimic_video.so (see video_source_module.h).
#include "frameserver/sources/video_source.h"
#include "frameserver/sources/video_source_module.h"

using namespace avs25;

extern "C" __attribute__((visibility("default"))) ApplyFunc HuemimicVideoSourceCreator() {
    return CreateVideoSource;
}

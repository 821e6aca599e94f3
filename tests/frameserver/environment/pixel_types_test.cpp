/*
 * Checks the conversion between pixel type names and VideoInfo's constants in both directions, and
 * the hint offered for a name that is refused. One table drives both directions; other spellings
 * are checked from name to constant alone.
 */
#include "frameserver/environment/pixel_types.h"

#include <gtest/gtest.h>

#include "plugin/host_interface.h"

using namespace avs25;

namespace {

TEST(PixelTypeNames, EachTypeHasAviSynthPlusName) {
    struct Row {
        const char* name;
        int pixel_type;
    };
    using V = VideoInfo;
    const Row rows[] = {
        {"YV12", V::CS_YV12},
        {"I420", V::CS_I420},
        {"YV16", V::CS_YV16},
        {"YV24", V::CS_YV24},
        {"YUV420P10", V::CS_YUV420P10},
        {"YUV420P12", V::CS_YUV420P12},
        {"YUV420P14", V::CS_YUV420P14},
        {"YUV420P16", V::CS_YUV420P16},
        {"YUV422P10", V::CS_YUV422P10},
        {"YUV422P12", V::CS_YUV422P12},
        {"YUV422P14", V::CS_YUV422P14},
        {"YUV422P16", V::CS_YUV422P16},
        {"YUV444P10", V::CS_YUV444P10},
        {"YUV444P12", V::CS_YUV444P12},
        {"YUV444P14", V::CS_YUV444P14},
        {"YUV444P16", V::CS_YUV444P16},
        {"RGBP8", V::CS_RGBP8},
        {"RGBP10", V::CS_RGBP10},
        {"RGBP12", V::CS_RGBP12},
        {"RGBP14", V::CS_RGBP14},
        {"RGBP16", V::CS_RGBP16},
        {"Y8", V::CS_Y8},
        {"Y10", V::CS_Y10},
        {"Y12", V::CS_Y12},
        {"Y14", V::CS_Y14},
        {"Y16", V::CS_Y16},
        {"RGB32", V::CS_BGR32},
        {"RGB24", V::CS_BGR24},
        {"YUY2", V::CS_YUY2},
    };
    // A row passes when name and constant lead to each other, so a second spelling cannot join the
    // table: yuv420p8 gives CS_YV12, whose name comes back as YV12.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelTypeFromName(row.name), row.pixel_type);
        EXPECT_EQ(PixelTypeName(row.pixel_type), row.name);
    }
    // Other spellings AviSynth+ takes, and any case.
    EXPECT_EQ(PixelTypeFromName("yuv420p8"), V::CS_YV12);
    EXPECT_EQ(PixelTypeFromName("YUV422P8"), V::CS_YV16);
    EXPECT_EQ(PixelTypeFromName("YUV444P8"), V::CS_YV24);
    EXPECT_EQ(PixelTypeFromName("rgbp"), V::CS_RGBP8);
    EXPECT_EQ(PixelTypeFromName("yuv422p10"), V::CS_YUV422P10);
    EXPECT_EQ(PixelTypeName(V::CS_UNKNOWN), "unknown");
}

TEST(PixelTypeNames, NineBitTypesAreRefusedWithTheDepthsTaken) {
    // The lower-case yuv444p9 shows that the hint, like the lookup, ignores case.
    for (const char* name : {"YUV420P9", "YUV422P9", "yuv444p9", "Y9"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PixelTypeFromName(name), VideoInfo::CS_UNKNOWN);
        EXPECT_EQ(UnknownPixelTypeHint(name),
                  " (9-bit types are not taken; the depths are 8, 10, 12, 14 and 16 bits)");
    }
    // These names are just as unknown but get no hint. YUV420P19 also ends in 9, so a test of the
    // last digit alone would wrongly call it a 9-bit type.
    for (const char* name : {"YUV420P11", "YUV420P19", "NV12", "Y32", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PixelTypeFromName(name), VideoInfo::CS_UNKNOWN);
        EXPECT_EQ(UnknownPixelTypeHint(name), "");
    }
}

}  // namespace

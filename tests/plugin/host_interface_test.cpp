/*
 * Pins down how the host's basic types behave, since filters and creators rely on them. Script
 * values are read with defaults, counted handles decide when an object is deleted, and a filter
 * built on the generic base passes requests to its child while answering for the format from its
 * own copy. A table then fixes the sizes and yes-or-no answers of the pixel types. The small
 * classes between the tests record deletions and calls, so the effects can be read afterwards.
 */
#include "plugin/host_interface.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

TEST(AVSValue, ReadsWithDefaultsAndPromotesIntToFloat) {
    // The defaults 7 and 1.5 occur in no row as stored numbers, so a result equal to one of them
    // means the value was not used. With true as the default for bool, only the stored false can
    // show that a bool was read.
    struct Row {
        std::string label;
        AVSValue value;
        bool defined;
        int as_int;       // AsInt(7)
        bool as_bool;     // AsBool(true)
        double as_float;  // AsFloat(1.5)
        bool is_float;
    };
    // Conversion goes one way: the int 3 reads as the float 3.0 and counts as a float, but 2.25
    // read as an int gives the default 7. Text is not parsed, so "12" gives the default for both
    // kinds of number.
    const std::vector<Row> rows = {
        {"void", AVSValue(), false, 7, true, 1.5, false},
        {"int", AVSValue(3), true, 3, true, 3.0, true},
        {"negative int", AVSValue(-2), true, -2, true, -2.0, true},
        {"float", AVSValue(2.25), true, 7, true, 2.25, true},
        {"bool false", AVSValue(false), true, 7, false, 1.5, false},
        {"string", AVSValue("12"), true, 7, true, 1.5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.value.Defined(), row.defined);
        EXPECT_EQ(row.value.AsInt(7), row.as_int);
        EXPECT_EQ(row.value.AsBool(true), row.as_bool);
        EXPECT_EQ(row.value.AsFloat(1.5), row.as_float);
        EXPECT_EQ(row.value.IsFloat(), row.is_float);
    }
    EXPECT_STREQ(AVSValue("name.hist").AsString(), "name.hist");
    // Asking for the wrong kind raises no error: the text comes back as a null pointer and the
    // clip as an empty handle, so a caller has to test for them.
    EXPECT_EQ(AVSValue(4).AsString(), nullptr);
    EXPECT_FALSE(AVSValue(4).AsClip());
}

TEST(AVSValue, ArraysHoldArgumentsInOrder) {
    // The undefined last element still takes a place, which is how an omitted argument keeps those
    // after it in position.
    const AVSValue args(AVSValue::Array{AVSValue(1), AVSValue("s"), AVSValue()});
    ASSERT_TRUE(args.IsArray());
    ASSERT_EQ(args.ArraySize(), 3);
    EXPECT_EQ(args[0].AsInt(), 1);
    EXPECT_STREQ(args[1].AsString(), "s");
    EXPECT_FALSE(args[2].Defined());
    // A value that is not an array acts as an array of itself.
    const AVSValue single(5);
    // Code that walks over arguments can therefore treat a lone value and a list alike.
    EXPECT_EQ(single.ArraySize(), 1);
    EXPECT_EQ(single[0].AsInt(), 5);
}

// Makes deletion visible: the destructor adds one to a counter outside the object, which can still
// be read when the object is gone.
class Tracked final : public RefCounted {
public:
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

private:
    // Not owned. The int has to outlive the object, so the test declares it outside the block that
    // holds the handles.
    int* destroyed_;
};

TEST(CountedHandle, CountsCopiesAndDeletesWithTheLastOne) {
    int destroyed = 0;
    {
        // The handle takes over a new object by raw pointer and becomes its first owner, with no
        // separate call to add a reference.
        CountedHandle<Tracked> first(new Tracked(&destroyed));
        EXPECT_EQ(first->RefCount(), 1);
        {
            CountedHandle<Tracked> second = first;
            EXPECT_EQ(first->RefCount(), 2);
            // A move hands the reference over, so the count stays at 2; a copy here would have
            // made it 3.
            CountedHandle<Tracked> third(std::move(second));
            EXPECT_EQ(first->RefCount(), 2);
            EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
            // Assigning an empty handle gives up the reference held by third, taking the count
            // from 2 to 1. As second is already empty, the end of the block releases nothing more.
            third = CountedHandle<Tracked>();
            EXPECT_EQ(first->RefCount(), 1);
        }
        const CountedHandle<Tracked>& same = first;
        // If assignment released the old object before taking the new one, the count would reach 0
        // here and the object would be deleted under its own handle.
        first = same;  // assigning a handle to itself keeps the object
        EXPECT_EQ(first->RefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    // Exactly one, not just more than zero: a second deletion would also be counted.
    EXPECT_EQ(destroyed, 1);
}

// A child that answers GetFrame with a frame of its own and counts hints.
class CountingClip final : public IClip {
public:
    explicit CountingClip(const VideoInfo& vi) : vi_(vi) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        // Noted before the frame is made, so a test can see which number arrived through the
        // filter. The frame itself does not depend on n.
        last_frame_ = n;
        return env->NewVideoFrame(vi_);
    }
    // Odd frames answer true and even ones false, so a forwarded question gets an answer that
    // depends on the number passed.
    bool GetParity(int n) override { return n % 2 == 1; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override { ++hints_; }
    const VideoInfo& GetVideoInfo() override { return vi_; }

    // No test asks for frame -1, so this value means that no request has arrived.
    int last_frame_ = -1;
    int hints_ = 0;

private:
    VideoInfo vi_;
};

// Adds nothing but a constructor, so what the test sees of it is the behaviour of the base class.
class PassThrough final : public GenericVideoFilter {
public:
    explicit PassThrough(PClip clip) : GenericVideoFilter(std::move(clip)) {}
};

TEST(GenericVideoFilter, ForwardsToTheChildAndKeepsItsOwnDescription) {
    ScriptEnvironment env;
    // The raw pointer is kept to read the recorded calls. It owns nothing and stays valid because
    // child_handle, declared next, lives to the end of the test.
    auto* child = new CountingClip(MakeVideoInfo(VideoInfo::CS_I420, 32, 16, 9));
    const PClip child_handle(child);
    const PClip filter(new PassThrough(child_handle));
    EXPECT_EQ(child->RefCount(), 2);  // the filter holds its own reference

    EXPECT_EQ(filter->GetVersion(), 2);
    EXPECT_EQ(filter->GetVideoInfo().num_frames, 9);
    EXPECT_TRUE(filter->GetVideoInfo().IsYV12());
    EXPECT_NE(&filter->GetVideoInfo(), &child->GetVideoInfo());  // a copy taken at construction
    // The child makes its frames at 32 pixels of one byte, so a row of 32 shows that the child's
    // frame came back.
    EXPECT_EQ(filter->GetFrame(5, &env)->GetRowSize(PLANAR_Y), 32);
    EXPECT_EQ(child->last_frame_, 5);
    EXPECT_TRUE(filter->GetParity(3));
    // Hints are the exception to forwarding: the base class keeps them to itself, and the child's
    // counter stays at 0.
    filter->SetCacheHints(1, 10);
    EXPECT_EQ(child->hints_, 0);
}

// The queries that answer yes, as words, so that a row of the table reads
// as AviSynth+'s documentation describes the type.
std::string TrueQueries(const VideoInfo& vi) {
    // The order here is the order of the words in the result, so the texts in the table have to
    // follow it: YV12 gives "YUV Planar 420 YV12".
    const std::pair<const char*, bool> queries[] = {
        {"YUV", vi.IsYUV()},     {"RGB", vi.IsRGB()},       {"PlanarRGB", vi.IsPlanarRGB()},
        {"Y", vi.IsY()},         {"Planar", vi.IsPlanar()}, {"420", vi.Is420()},
        {"422", vi.Is422()},     {"444", vi.Is444()},       {"YV12", vi.IsYV12()},
        {"RGB32", vi.IsRGB32()}, {"YUY2", vi.IsYUY2()},
    };
    std::string text;
    for (const auto& [name, value] : queries) {
        // The space goes in front of each word but the first, so the text has none at either end
        // and is empty when no query answers yes.
        if (value) text += (text.empty() ? "" : " ") + std::string(name);
    }
    return text;
}

TEST(VideoInfo, DescribesEveryPixelType) {
    // Sizes of rows are in bytes and heights in lines. A subsampling is a power of two to divide
    // by, so 1 halves and 0 keeps the size; -1 marks a layout for which the question raises an
    // error.
    struct Row {
        const char* label;
        int pixel_type;
        int width, height;  // odd wherever the subsampling allows it
        int bits, component_size, components;
        const char* queries;
        int first_row, first_height;                // RowSize / PlaneHeight of the first plane
        int second_plane;                           // PLANAR_U, or PLANAR_B for planar RGB
        int second_row, second_height;              // 0 where the layout has one plane
        int width_subsampling, height_subsampling;  // of PLANAR_U
    };
    using V = VideoInfo;
    // For YUV420P10 at 34 by 6, a luma row is 34 samples of 2 bytes, 68, and a chroma row is 17
    // samples, 34 bytes, over 6 / 2 = 3 lines. Interleaved rows hold all components: 33 pixels
    // take 132 bytes in RGB32 and 99 in RGB24.
    const std::vector<Row> rows = {
        {"YV12", V::CS_YV12, 34, 6, 8, 1, 3, "YUV Planar 420 YV12", 34, 6, PLANAR_U, 17, 3, 1, 1},
        {"I420", V::CS_I420, 34, 6, 8, 1, 3, "YUV Planar 420 YV12", 34, 6, PLANAR_U, 17, 3, 1, 1},
        {"YV16", V::CS_YV16, 34, 7, 8, 1, 3, "YUV Planar 422", 34, 7, PLANAR_U, 17, 7, 1, 0},
        {"YV24", V::CS_YV24, 33, 7, 8, 1, 3, "YUV Planar 444", 33, 7, PLANAR_U, 33, 7, 0, 0},
        {"YUV420P10", V::CS_YUV420P10, 34, 6, 10, 2, 3, "YUV Planar 420", 68, 6, PLANAR_U, 34, 3, 1, 1},
        {"YUV420P12", V::CS_YUV420P12, 34, 6, 12, 2, 3, "YUV Planar 420", 68, 6, PLANAR_U, 34, 3, 1, 1},
        {"YUV420P14", V::CS_YUV420P14, 34, 6, 14, 2, 3, "YUV Planar 420", 68, 6, PLANAR_U, 34, 3, 1, 1},
        {"YUV420P16", V::CS_YUV420P16, 34, 6, 16, 2, 3, "YUV Planar 420", 68, 6, PLANAR_U, 34, 3, 1, 1},
        {"YUV422P10", V::CS_YUV422P10, 34, 7, 10, 2, 3, "YUV Planar 422", 68, 7, PLANAR_U, 34, 7, 1, 0},
        {"YUV422P12", V::CS_YUV422P12, 34, 7, 12, 2, 3, "YUV Planar 422", 68, 7, PLANAR_U, 34, 7, 1, 0},
        {"YUV422P14", V::CS_YUV422P14, 34, 7, 14, 2, 3, "YUV Planar 422", 68, 7, PLANAR_U, 34, 7, 1, 0},
        {"YUV422P16", V::CS_YUV422P16, 34, 7, 16, 2, 3, "YUV Planar 422", 68, 7, PLANAR_U, 34, 7, 1, 0},
        {"YUV444P10", V::CS_YUV444P10, 33, 7, 10, 2, 3, "YUV Planar 444", 66, 7, PLANAR_U, 66, 7, 0, 0},
        {"YUV444P12", V::CS_YUV444P12, 33, 7, 12, 2, 3, "YUV Planar 444", 66, 7, PLANAR_U, 66, 7, 0, 0},
        {"YUV444P14", V::CS_YUV444P14, 33, 7, 14, 2, 3, "YUV Planar 444", 66, 7, PLANAR_U, 66, 7, 0, 0},
        {"YUV444P16", V::CS_YUV444P16, 33, 7, 16, 2, 3, "YUV Planar 444", 66, 7, PLANAR_U, 66, 7, 0, 0},
        {"RGBP8", V::CS_RGBP8, 33, 7, 8, 1, 3, "RGB PlanarRGB Planar", 33, 7, PLANAR_B, 33, 7, 0, 0},
        {"RGBP10", V::CS_RGBP10, 33, 7, 10, 2, 3, "RGB PlanarRGB Planar", 66, 7, PLANAR_B, 66, 7, 0, 0},
        {"RGBP12", V::CS_RGBP12, 33, 7, 12, 2, 3, "RGB PlanarRGB Planar", 66, 7, PLANAR_B, 66, 7, 0, 0},
        {"RGBP14", V::CS_RGBP14, 33, 7, 14, 2, 3, "RGB PlanarRGB Planar", 66, 7, PLANAR_B, 66, 7, 0, 0},
        {"RGBP16", V::CS_RGBP16, 33, 7, 16, 2, 3, "RGB PlanarRGB Planar", 66, 7, PLANAR_B, 66, 7, 0, 0},
        {"Y8", V::CS_Y8, 33, 7, 8, 1, 1, "YUV Y Planar", 33, 7, PLANAR_U, 0, 0, -1, -1},
        {"Y10", V::CS_Y10, 33, 7, 10, 2, 1, "YUV Y Planar", 66, 7, PLANAR_U, 0, 0, -1, -1},
        {"Y12", V::CS_Y12, 33, 7, 12, 2, 1, "YUV Y Planar", 66, 7, PLANAR_U, 0, 0, -1, -1},
        {"Y14", V::CS_Y14, 33, 7, 14, 2, 1, "YUV Y Planar", 66, 7, PLANAR_U, 0, 0, -1, -1},
        {"Y16", V::CS_Y16, 33, 7, 16, 2, 1, "YUV Y Planar", 66, 7, PLANAR_U, 0, 0, -1, -1},
        // Interleaved layouts answer for their one plane whatever plane is asked for, as before.
        {"RGB32", V::CS_BGR32, 33, 7, 8, 1, 4, "RGB RGB32", 132, 7, PLANAR_U, 132, 7, -1, -1},
        {"RGB24", V::CS_BGR24, 33, 7, 8, 1, 3, "RGB", 99, 7, PLANAR_U, 99, 7, -1, -1},
        {"YUY2", V::CS_YUY2, 34, 7, 8, 1, 3, "YUV YUY2", 68, 7, PLANAR_U, 68, 7, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        VideoInfo vi;
        vi.pixel_type = row.pixel_type;
        vi.width = row.width;
        vi.height = row.height;
        EXPECT_EQ(vi.BitsPerComponent(), row.bits);
        EXPECT_EQ(vi.ComponentSize(), row.component_size);
        EXPECT_EQ(vi.NumComponents(), row.components);
        // Comparing the whole text catches a query that wrongly answers yes as well as one that
        // wrongly answers no.
        EXPECT_EQ(TrueQueries(vi), row.queries);
        EXPECT_EQ(vi.RowSize(), row.first_row);
        EXPECT_EQ(vi.PlaneHeight(), row.first_height);
        EXPECT_EQ(vi.RowSize(row.second_plane), row.second_row);
        EXPECT_EQ(vi.PlaneHeight(row.second_plane), row.second_height);
        // Planar RGB names its planes G, B, R; the first is PLANAR_G, the third as large as the second.
        if (vi.IsPlanarRGB()) {
            EXPECT_EQ(vi.RowSize(PLANAR_G), row.first_row);
            EXPECT_EQ(vi.RowSize(PLANAR_R), row.second_row);
            // Asking a planar layout for a plane it lacks gives 0 and raises nothing, so a caller
            // can tell from the size that there is nothing to process.
            EXPECT_EQ(vi.RowSize(PLANAR_U), 0);
        } else if (vi.IsPlanar()) {
            // Both chroma planes have the same size. For the Y types both are absent, and the
            // expected values are 0.
            EXPECT_EQ(vi.RowSize(PLANAR_V), row.second_row);
            EXPECT_EQ(vi.PlaneHeight(PLANAR_V), row.second_height);
            EXPECT_EQ(vi.RowSize(PLANAR_G), 0);
        }
        EXPECT_EQ(vi.GetPlaneWidthSubsampling(PLANAR_Y), 0);
        EXPECT_EQ(vi.GetPlaneHeightSubsampling(PLANAR_Y), 0);
        // Planar RGB does not come this way: it has no U plane either, yet its subsampling is
        // answered with 0.
        if (row.width_subsampling < 0) {
            // As in AviSynth+: a layout with no chroma planes has no chroma subsampling.
            EXPECT_THROW(vi.GetPlaneWidthSubsampling(PLANAR_U), AvisynthError);
            EXPECT_THROW(vi.GetPlaneHeightSubsampling(PLANAR_V), AvisynthError);
        } else {
            // Width is asked of U and height of V, so each chroma plane is accepted by one of the
            // two questions.
            EXPECT_EQ(vi.GetPlaneWidthSubsampling(PLANAR_U), row.width_subsampling);
            EXPECT_EQ(vi.GetPlaneHeightSubsampling(PLANAR_V), row.height_subsampling);
        }
    }
    // A description whose pixel type was never set answers with zeros and with no to each query in
    // the list, and raises no error.
    VideoInfo unknown;
    EXPECT_EQ(unknown.BitsPerComponent(), 0);
    EXPECT_EQ(unknown.NumComponents(), 0);
    EXPECT_EQ(TrueQueries(unknown), "");
}

TEST(VideoInfo, OnlyTheTwo420TypesOfEightBitsAreTheSameColourSpace) {
    // Only the pixel type is set on either side, so the sizes, equal by default, play no part in
    // the answer.
    const auto same = [](int a, int b) {
        VideoInfo first, second;
        first.pixel_type = a;
        second.pixel_type = b;
        return first.IsSameColorspace(second);
    };
    EXPECT_TRUE(same(VideoInfo::CS_YV12, VideoInfo::CS_I420));
    EXPECT_TRUE(same(VideoInfo::CS_YUV422P10, VideoInfo::CS_YUV422P10));
    // The same subsampling is not enough: these two differ in bits per sample. The next pairs
    // differ in layout and in the presence of chroma.
    EXPECT_FALSE(same(VideoInfo::CS_YV12, VideoInfo::CS_YUV420P10));
    EXPECT_FALSE(same(VideoInfo::CS_RGBP8, VideoInfo::CS_BGR32));
    EXPECT_FALSE(same(VideoInfo::CS_Y8, VideoInfo::CS_YV24));
}

}  // namespace

/*
 * Checks how argument values convert, how counted handles share and release an object, and what a
 * wrapping filter passes to its child. The tests observe from outside: a counter that a destructor
 * raises shows when an object dies, and a hand-written child clip records the calls that reach it.
 * The filter test reads those records through a raw pointer while handles keep the child alive.
 */
#include "plugin/host_interface.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using namespace avs25;

namespace {

TEST(AVSValue, ReadsWithDefaultsAndPromotesIntToFloat) {
    struct Row {
        std::string label;
        AVSValue value;
        bool defined;
        int as_int;       // AsInt(7)
        bool as_bool;     // AsBool(true)
        double as_float;  // AsFloat(1.5)
        bool is_float;
    };
    // Conversion goes one way: an int of 3 reads as 3.0 and counts as a float, but 2.25 read as an
    // int gives the default 7, not 2. Text is not parsed, so "12" also gives the defaults.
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
    EXPECT_EQ(AVSValue(4).AsString(), nullptr);
    EXPECT_FALSE(AVSValue(4).AsClip());
}

TEST(AVSValue, ArraysHoldArgumentsInOrder) {
    const AVSValue args(AVSValue::Array{AVSValue(1), AVSValue("s"), AVSValue()});
    ASSERT_TRUE(args.IsArray());
    ASSERT_EQ(args.ArraySize(), 3);
    EXPECT_EQ(args[0].AsInt(), 1);
    EXPECT_STREQ(args[1].AsString(), "s");
    // An undefined element still takes a place in the array, which is why the size above is 3.
    EXPECT_FALSE(args[2].Defined());
    // A value that is not an array acts as an array of itself.
    const AVSValue single(5);
    EXPECT_EQ(single.ArraySize(), 1);
    EXPECT_EQ(single[0].AsInt(), 5);
}

class Tracked final : public RefCounted {
public:
    // The int is borrowed and written in the destructor, so it must outlive the object.
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(CountedHandle, CountsCopiesAndDeletesWithTheLastOne) {
    int destroyed = 0;
    {
        CountedHandle<Tracked> first(new Tracked(&destroyed));
        EXPECT_EQ(first->RefCount(), 1);
        {
            CountedHandle<Tracked> second = first;
            EXPECT_EQ(first->RefCount(), 2);
            // A move hands over the reference it takes: the count stays at 2, where a copy would
            // make it 3.
            CountedHandle<Tracked> third(std::move(second));
            EXPECT_EQ(first->RefCount(), 2);
            EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
            // Assigning an empty handle drops the reference that was held, taking the count from 2
            // to 1.
            third = CountedHandle<Tracked>();
            EXPECT_EQ(first->RefCount(), 1);
        }
        const CountedHandle<Tracked>& same = first;
        // The count is 1 here, so an assignment that released the old object before taking the new
        // one would delete it.
        first = same;  // assigning a handle to itself keeps the object
        EXPECT_EQ(first->RefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// A child that answers GetFrame with a frame of its own and counts hints.
class CountingClip final : public IClip {
public:
    explicit CountingClip(const VideoInfo& vi) : vi_(vi) {}
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        last_frame_ = n;
        return env->NewVideoFrame(vi_);
    }
    bool GetParity(int n) override { return n % 2 == 1; }
    void GetAudio(void*, std::int64_t, std::int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override { ++hints_; }
    const VideoInfo& GetVideoInfo() override { return vi_; }

    int last_frame_ = -1;
    int hints_ = 0;

private:
    VideoInfo vi_;
};

class PassThrough final : public GenericVideoFilter {
public:
    explicit PassThrough(PClip clip) : GenericVideoFilter(std::move(clip)) {}
};

TEST(GenericVideoFilter, ForwardsToTheChildAndKeepsItsOwnDescription) {
    ScriptEnvironment env;
    // This raw pointer owns nothing; it stays valid because child_handle below keeps the object
    // alive.
    auto* child = new CountingClip(MakeVideoInfo(VideoInfo::CS_I420, 32, 16, 9));
    const PClip child_handle(child);
    const PClip filter(new PassThrough(child_handle));
    EXPECT_EQ(child->RefCount(), 2);  // the filter holds its own reference

    EXPECT_EQ(filter->GetVersion(), 2);
    EXPECT_EQ(filter->GetVideoInfo().num_frames, 9);
    EXPECT_TRUE(filter->GetVideoInfo().IsYV12());
    EXPECT_NE(&filter->GetVideoInfo(), &child->GetVideoInfo());  // a copy taken at construction
    EXPECT_EQ(filter->GetFrame(5, &env)->GetRowSize(PLANAR_Y), 32);
    EXPECT_EQ(child->last_frame_, 5);
    EXPECT_TRUE(filter->GetParity(3));
    filter->SetCacheHints(1, 10);
    // Cache hints stop at the filter, unlike frame and parity requests.
    EXPECT_EQ(child->hints_, 0);
}

}  // namespace

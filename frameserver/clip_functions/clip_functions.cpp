/*
 * Turns script calls into filter clips: a Create function reads its arguments, refuses what it
 * cannot serve with a message, works out the result's VideoInfo and returns a new filter. Trim,
 * Reverse, Loop and SelectEvery differ in the frame-number map they hand to SelectedFrames, while
 * Crop and the two splices build filters of their own. Numbers that could outgrow an int are
 * computed in 64 bits and checked or clamped before they are narrowed. RegisterClipFunctions binds
 * the script names, and its signature strings fix the positions at which the Create functions
 * index args.
 */
#include "frameserver/clip_functions/clip_functions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frameserver/clip_functions/clip_properties.h"
#include "frameserver/clip_functions/crop.h"
#include "frameserver/clip_functions/selected_frames.h"
#include "frameserver/clip_functions/splice.h"
#include "frameserver/environment/pixel_types.h"
#include "frameserver/environment/script_environment.h"

using namespace avs25;

namespace {

// ThrowError leaves by an exception, so the code after a refusal may rely on the condition it
// tested.
[[noreturn]] void Refuse(IScriptEnvironment* env, const std::string& message) {
    env->ThrowError(message.c_str());
}

// Trim and Loop clamp to 0 .. num_frames - 1, and std::clamp needs its bounds in order, which an
// empty clip would break. The reference returned belongs to the clip, so the caller must hold the
// clip while it uses it.
const VideoInfo& NeedFrames(const char* function, const PClip& clip, IScriptEnvironment* env) {
    const VideoInfo& vi = clip->GetVideoInfo();
    if (vi.num_frames <= 0)
        Refuse(env, std::string(function) + ": the clip has no frames (" + ClipProperties(vi) + ")");
    return vi;
}

// Narrows a 64-bit length to the int that VideoInfo holds. The upper bound alone is tested, so
// callers must not pass a negative count.
int FrameCount(const char* function, std::int64_t frames, IScriptEnvironment* env) {
    if (frames > INT_MAX)
        Refuse(env, std::string(function) + ": the result would have " + std::to_string(frames) +
                        " frames, more than " + std::to_string(INT_MAX));
    return static_cast<int>(frames);
}

// Trim(first, last) keeps first .. last; last=0 runs to the end and a
// negative last is a length. length= and end= take the place of last.
// first is clamped to the clip, as AviSynth+ clamps it.
AVSValue CreateTrim(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& source = NeedFrames("Trim", clip, env);
    // Defined() counts as 0 or 1 here, so the sum is the number of ways in which the end was
    // given; exactly one must be.
    const int given = args[2].Defined() + args[3].Defined() + args[4].Defined();
    if (given == 0) Refuse(env, "Trim: give the last frame, length= or end=");
    if (given > 1)
        Refuse(env, "Trim: give one of the last frame, length= and end=, not " + std::to_string(given));
    const std::int64_t last_frame = source.num_frames - 1;
    const std::int64_t first = std::clamp<std::int64_t>(args[1].AsInt(), 0, last_frame);
    std::int64_t last = 0;
    if (args[2].Defined()) {
        const std::int64_t value = args[2].AsInt();
        // With first=10, last=-5 gives 10 + 5 - 1 = 14, which keeps the five frames 10 to 14.
        last = value == 0 ? last_frame : value < 0 ? first - value - 1 : value;
        // A last before first is raised to first, so this form keeps at least one frame.
        last = std::clamp(last, first, last_frame);
    } else if (args[3].Defined()) {
        const std::int64_t length = args[3].AsInt();
        if (length < 0) Refuse(env, "Trim: length must not be negative, not " + std::to_string(length));
        // length=0 makes last one less than first, and the result then has no frames.
        last = std::min(first + length - 1, last_frame);
    } else {
        // Unlike last, end=0 means frame 0 itself, and an end before first is refused instead of
        // being raised to it.
        const std::int64_t end = args[4].AsInt();
        if (end < first)
            Refuse(env, "Trim: end=" + std::to_string(end) + " is before the first frame " +
                            std::to_string(first));
        last = std::min(end, last_frame);
    }
    VideoInfo vi = source;
    vi.num_frames = static_cast<int>(last + 1 - first);
    const int offset = static_cast<int>(first);
    // The map captures its offset by value and changes nothing, as SelectedFrames needs for calls
    // from several threads.
    return AVSValue(PClip(new SelectedFrames(clip, vi, [offset](int n) { return n + offset; })));
}

// Needs no check for an empty clip: the length stays 0, and SelectedFrames clamps whatever number
// the map returns.
AVSValue CreateReverse(AVSValue args, void*, IScriptEnvironment*) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    const int last = vi.num_frames - 1;
    return AVSValue(PClip(new SelectedFrames(clip, vi, [last](int n) { return last - n; })));
}

// Loop(times, start, end) plays start .. end `times` times; times=0 drops
// them, a negative times repeats them up to kLoopForeverFrames frames.
AVSValue CreateLoop(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& source = NeedFrames("Loop", clip, env);
    const std::int64_t times = args[1].AsInt(-1);
    const std::int64_t start = std::clamp(args[2].AsInt(0), 0, source.num_frames - 1);
    // An end left out, or past the clip, becomes the last frame, and an end before start becomes
    // start. The section therefore has at least one frame, and the map's % never divides by zero.
    const std::int64_t end =
        std::clamp<std::int64_t>(args[3].AsInt(kLoopForeverFrames), start, source.num_frames - 1);
    const std::int64_t frames = end - start + 1;
    VideoInfo vi = source;
    std::int64_t loop_end = 0;  // the result's last frame of the loops
    if (times < 0) {
        vi.num_frames = kLoopForeverFrames;
        // This lies one past the last frame number of the result, so the map never reaches its
        // branch for the frames after the loops.
        loop_end = kLoopForeverFrames;
    } else {
        // The clip already holds the section once, hence times - 1 more. Ten frames with times=3,
        // start=2, end=4 make 10 + 2 * 3 = 16 frames, and the loops end at 2 + 3 * 3 - 1 = 10.
        vi.num_frames = FrameCount("Loop", source.num_frames + (times - 1) * frames, env);
        loop_end = start + times * frames - 1;
    }
    return AVSValue(PClip(new SelectedFrames(clip, vi, [start, frames, loop_end](int n) {
        // Continues with the frame after the section: in the example above, frame 11 maps to 11 -
        // 10 + 2 + 3 - 1 = 5. With times=0, loop_end is start - 1, so frame start already maps
        // past the section.
        if (n > loop_end) return static_cast<int>(n - loop_end + start + frames - 1);
        if (n >= start) return static_cast<int>((n - start) % frames + start);
        return n;
    })));
}

// SelectEvery(step, offsets...) keeps frame step*k + offset of every cycle
// k, the offsets of a cycle in the order given; frames before the clip's
// first are its first, as in AviSynth+.
AVSValue CreateSelectEvery(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& source = NeedFrames("SelectEvery", clip, env);
    const int step = args[1].AsInt();
    if (step <= 0) Refuse(env, "SelectEvery: step must be above 0, not " + std::to_string(step));
    std::vector<int> offsets;
    for (int i = 0; i < args[2].ArraySize(); ++i) offsets.push_back(args[2][i].AsInt());
    // Without offsets, the first frame of each cycle is kept.
    if (offsets.empty()) offsets.push_back(0);
    // AviSynth+ interleaves one selection per offset: its length is the
    // longest selection's, frames counted as AviSynth+ counts them.
    const std::int64_t cycle = static_cast<std::int64_t>(offsets.size());
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // An offset past the end would select nothing. Negative offsets pass, and SelectedFrames
        // clamps the numbers below 0 that they lead to.
        if (offsets[i] >= source.num_frames)
            Refuse(env, "SelectEvery: offset " + std::to_string(offsets[i]) + " is past the last frame of " +
                            ClipProperties(source));
        // Counts the frames that one offset reaches, then the place of its last one in the
        // interleaved result. For 12 frames, step 5 and offsets 0 and 2, offset 0 reaches 3 frames
        // and ends at length 2 * 2 + 0 + 1 = 5, offset 2 reaches 2 and ends at 4, so the result is
        // frames 0, 2, 5, 7 and 10.
        const std::int64_t selected = (std::int64_t{source.num_frames} - 1 - offsets[i]) / step + 1;
        frames = std::max(frames, (selected - 1) * cycle + static_cast<std::int64_t>(i) + 1);
    }
    VideoInfo vi = source;
    vi.num_frames = FrameCount("SelectEvery", frames, env);
    // Each step frames become one cycle, so playing time is kept: two offsets with step 5 turn 25
    // fps into 10.
    MultiplyFrameRate(vi, static_cast<unsigned>(cycle), static_cast<unsigned>(step));
    return AVSValue(PClip(new SelectedFrames(clip, vi, [offsets, step](int n) {
        const int size = static_cast<int>(offsets.size());
        // n / size is the cycle and n % size the offset within it: with step 5 and offsets 0 and
        // 2, frame 3 is 1 * 5 + 2 = 7. The product is taken in 64 bits because a large step could
        // overflow an int.
        const std::int64_t at = std::int64_t{n / size} * step + offsets[static_cast<std::size_t>(n % size)];
        return static_cast<int>(std::clamp<std::int64_t>(at, INT_MIN, INT_MAX));
    })));
}

// Compares quotients, so 25/1 and 50/2 agree although their terms differ.
bool SameRate(const VideoInfo& a, const VideoInfo& b) {
    const double rate_a = static_cast<double>(a.fps_numerator) / a.fps_denominator;
    const double rate_b = static_cast<double>(b.fps_numerator) / b.fps_denominator;
    return std::fabs(rate_a - rate_b) <= 0.000001;
}

// UnalignedSplice(a, b, ...) and AlignedSplice: with no audio the same.
AVSValue CreateSplice(AVSValue args, void* user_data, IScriptEnvironment* env) {
    // The registration passes the script name as user_data, so one creator serves both splices and
    // its messages name the one called.
    const std::string function = static_cast<const char*>(user_data);
    std::vector<PClip> clips{args[0].AsClip()};
    for (int i = 0; i < args[1].ArraySize(); ++i) clips.push_back(args[1][i].AsClip());
    const VideoInfo& first = clips.front()->GetVideoInfo();
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const VideoInfo& vi = clips[i]->GetVideoInfo();
        // Names the first property that differs, in the order size, format, rate. Clip 1 is
        // compared with itself too, which does no harm.
        const char* differs = vi.width != first.width || vi.height != first.height ? "frame sizes"
                              : !vi.IsSameColorspace(first)                        ? "formats"
                              : !SameRate(vi, first)                               ? "frame rates"
                                                                                   : nullptr;
        if (differs)
            Refuse(env, function + ": the clips' " + differs + " differ: clip 1 is " + ClipProperties(first) +
                            ", clip " + std::to_string(i + 1) + " is " + ClipProperties(vi));
        frames += vi.num_frames;
    }
    VideoInfo vi = first;
    vi.num_frames = FrameCount(function.c_str(), frames, env);
    // vi is a copy by now, so the clips can be moved into the filter.
    return AVSValue(PClip(new Splice(std::move(clips), vi)));
}

// Crop(left, top, width, height): a width or height of 0 or less counts from
// the right or bottom edge. align= is taken for AviSynth+'s scripts and
// ignored: frames are never copied to realign them.
AVSValue CreateCrop(AVSValue args, void*, IScriptEnvironment* env) {
    const PClip clip = args[0].AsClip();
    const VideoInfo& source = clip->GetVideoInfo();
    CropArea area{args[1].AsInt(), args[2].AsInt(), args[3].AsInt(), args[4].AsInt()};
    // Built before area is resolved below, so that messages show the numbers as the script gave
    // them.
    const std::string given = "Crop(" + std::to_string(area.left) + ", " + std::to_string(area.top) + ", " +
                              std::to_string(area.width) + ", " + std::to_string(area.height) + ") of " +
                              ClipProperties(source);
    if (area.left < 0 || area.top < 0) Refuse(env, "Crop: left and top must not be negative: " + given);
    // On a clip 640 wide, left=16 and width=-16 give 640 - 16 - 16 = 608, and width=0 gives 624.
    const std::int64_t width =
        area.width <= 0 ? std::int64_t{source.width} - area.left + area.width : area.width;
    const std::int64_t height =
        area.height <= 0 ? std::int64_t{source.height} - area.top + area.height : area.height;
    if (width <= 0 || height <= 0) Refuse(env, "Crop: nothing is left of the picture: " + given);
    if (area.left + width > source.width || area.top + height > source.height)
        Refuse(env, "Crop: the area reaches past the picture (a crop cannot enlarge or shift it): " + given);
    area.width = static_cast<int>(width);
    area.height = static_cast<int>(height);
    const CropGrid grid = CropGridOf(source);
    // Tested on the resolved size, so a width counted from the right edge must meet the grid too.
    // With a grid of 2 across, left=3 is refused.
    const bool off_across = area.left % grid.across != 0 || area.width % grid.across != 0;
    const bool off_down = area.top % grid.down != 0 || area.height % grid.down != 0;
    if (off_across || off_down) {
        // When both directions are off the grid, the message speaks of the one across.
        const int step = off_across ? grid.across : grid.down;
        Refuse(env, "Crop: " + PixelTypeName(source.pixel_type) + " can only be cropped by multiples of " +
                        std::to_string(step) +
                        (off_across ? " across (left and width)" : " down (top and height)") + ": " + given);
    }
    return AVSValue(PClip(new Crop(clip, area)));
}

}  // namespace

// In a signature, c is a clip, i an int and b a bool; a name in brackets makes the argument after
// it optional, * takes any number and + at least one. Moving an argument here means changing the
// args indexes in its creator.
void RegisterClipFunctions(ScriptEnvironment& env) {
    // pad= and cache= are AviSynth+'s, for audio and its caches: taken, and
    // without either here, ignored.
    env.AddFunction("Trim", "ci[last]i[length]i[end]i[pad]b[cache]b", CreateTrim, nullptr);
    env.AddFunction("Crop", "ciiii[align]b", CreateCrop, nullptr);
    env.AddFunction("SelectEvery", "cii*", CreateSelectEvery, nullptr);
    env.AddFunction("Reverse", "c", CreateReverse, nullptr);
    env.AddFunction("Loop", "c[times]i[start]i[end]i", CreateLoop, nullptr);
    // The name doubles as user_data; a string literal lives as long as the program, so the pointer
    // stays valid.
    env.AddFunction("UnalignedSplice", "cc+", CreateSplice, const_cast<char*>("UnalignedSplice"));
    env.AddFunction("AlignedSplice", "cc+", CreateSplice, const_cast<char*>("AlignedSplice"));
}

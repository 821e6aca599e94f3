// A small AviSynth+ client for the integration tests: it loads plug-ins, runs
// a script in the real AviSynth+ and writes every frame of the result.
//
//   avs_client [--plugin LIB]... [--clip NAME=FILE.y4m]... [--arg NAME=VALUE]... (SCRIPT | --eval TEXT)
//   OUTPUT
//
// --clip sets the script variable NAME to a clip read from a 4:2:0 Y4M file
// (as YV12), since AviSynth+'s core has no file source; --arg sets NAME to
// the string VALUE, as our frame server's -a does. Scripts may also call
// Y4MSource(path) and RawSource(path, width, height, pixel_type="I420") (or
// "RGB32", top row first BGRA), as in our frame server. RawSource also reads
// the planar formats of AviSynth+'s names at 8 to 16 bits ("YV16", "YV24",
// "YUV422P10", "YUV444P16", "RGBP", "RGBP12", ...): frames of whole planes,
// rows top first, Y, U, V or G, B, R (vspipe's order), samples as bytes at 8
// bits and 16-bit little-endian words above. OUTPUT is a file or "-" for
// standard output. 8-bit 4:2:0 is written as Y4M with the header our own
// frame server writes; RGB32 as raw BGRA rows, top row first (AviSynth+ keeps
// them bottom-up); other planar formats as raw planes in RawSource's layout. A file is written beside OUTPUT
// and renamed into place only when every frame is written (a device such as
// /dev/null is written in place). Exit status: 0 success, 1 error, 2 usage.
//
// AVS_linkage is the one AviSynth+ exports: a program that links the library
// must not define its own.
#include <avisynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plugin/avisynthplus/format_names.h"

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot open '" + path + "': " + std::strerror(errno));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The planes of a planar frame in file order: Y, U, V, or G, B, R.
const int* FilePlanes(const VideoInfo& vi) {
    static const int yuv[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
    static const int rgb[3] = {PLANAR_G, PLANAR_B, PLANAR_R};
    return vi.IsPlanarRGB() ? rgb : yuv;
}

// A clip read whole from a file when it is made, so GetFrame only copies:
// a 4:2:0 8-bit Y4M file as YV12, raw planar frames, or raw BGRA frames (rows
// top first, as our frame server reads and writes them) as RGB32.
class FileClip final : public IClip {
public:
    static FileClip* Y4M(const std::string& path) {
        auto clip = std::unique_ptr<FileClip>(new FileClip(path));
        clip->ParseY4M();
        return clip.release();
    }
    // RGB32 (BGRA rows, top first) or a planar format (whole planes).
    static FileClip* Raw(const std::string& path, int width, int height, int pixel_type) {
        auto clip = std::unique_ptr<FileClip>(new FileClip(path));
        clip->ParseRaw(width, height, pixel_type);
        return clip.release();
    }

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        n = std::max(0, std::min(n, vi_.num_frames - 1));
        PVideoFrame frame = env->NewVideoFrame(vi_);
        const char* from = bytes_.data() + frames_[static_cast<std::size_t>(n)];
        if (vi_.IsRGB32()) {
            // AviSynth+ keeps the bottom row first.
            const int row = frame->GetRowSize(), rows = frame->GetHeight();
            for (int y = rows - 1; y >= 0; --y, from += row)
                std::memcpy(frame->GetWritePtr() + static_cast<std::ptrdiff_t>(y) * frame->GetPitch(), from,
                            row);
            return frame;
        }
        for (int p = 0; p < 3; ++p) {
            const int plane = FilePlanes(vi_)[p];
            const int row = frame->GetRowSize(plane), rows = frame->GetHeight(plane);
            BYTE* to = frame->GetWritePtr(plane);
            for (int y = 0; y < rows; ++y, from += row, to += frame->GetPitch(plane))
                std::memcpy(to, from, row);
        }
        return frame;
    }
    bool __stdcall GetParity(int) override { return false; }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    explicit FileClip(const std::string& path) : path_(path), bytes_(ReadWholeFile(path)) {
        vi_ = {};
        vi_.fps_numerator = 25;
        vi_.fps_denominator = 1;
    }

    Failure Fail(const std::string& what) const { return Failure(name_ + ": '" + path_ + "' " + what); }

    void ParseY4M() {
        name_ = "Y4MClip";
        vi_.pixel_type = VideoInfo::CS_YV12;
        const std::size_t header_end = bytes_.find('\n');
        if (bytes_.compare(0, 10, "YUV4MPEG2 ") != 0 || header_end == std::string::npos)
            throw Fail("is not a YUV4MPEG2 file");
        std::istringstream fields(bytes_.substr(10, header_end - 10));
        std::string field;
        while (fields >> field) {
            const std::string value = field.substr(1);
            if (field[0] == 'W' || field[0] == 'H') {
                int& size = field[0] == 'W' ? vi_.width : vi_.height;
                if (std::sscanf(value.c_str(), "%d", &size) != 1)
                    throw Fail("has a bad size '" + field + "'");
            } else if (field[0] == 'F') {
                if (std::sscanf(value.c_str(), "%u:%u", &vi_.fps_numerator, &vi_.fps_denominator) != 2 ||
                    vi_.fps_denominator == 0)
                    throw Fail("has a bad frame rate '" + value + "'");
            } else if (field[0] == 'C' && value != "420" && value != "420jpeg" && value != "420mpeg2" &&
                       value != "420paldv") {
                throw Fail("has colour space '" + value + "'; only 8-bit 4:2:0 is read");
            }
        }
        if (vi_.width <= 0 || vi_.height <= 0 || vi_.width % 2 != 0 || vi_.height % 2 != 0)
            throw Fail("has size " + std::to_string(vi_.width) + "x" + std::to_string(vi_.height) +
                       "; YV12 needs even, positive sizes");

        const std::size_t frame_bytes = static_cast<std::size_t>(vi_.width) * vi_.height * 3 / 2;
        for (std::size_t at = header_end + 1; at < bytes_.size();) {
            const std::size_t line_end = bytes_.find('\n', at);
            if (bytes_.compare(at, 5, "FRAME") != 0 || line_end == std::string::npos)
                throw Fail("has no FRAME line at byte " + std::to_string(at));
            at = line_end + 1;
            if (bytes_.size() - at < frame_bytes)
                throw Fail("ends inside frame " + std::to_string(frames_.size()));
            frames_.push_back(at);
            at += frame_bytes;
        }
        vi_.num_frames = static_cast<int>(frames_.size());
    }

    void ParseRaw(int width, int height, int pixel_type) {
        name_ = "RawSource";
        vi_.pixel_type = pixel_type;
        const bool packed = pixel_type == VideoInfo::CS_BGR32;
        vi_.width = width;
        vi_.height = height;
        const int step_x = packed || vi_.IsPlanarRGB() ? 1 : 1 << vi_.GetPlaneWidthSubsampling(PLANAR_U);
        const int step_y = packed || vi_.IsPlanarRGB() ? 1 : 1 << vi_.GetPlaneHeightSubsampling(PLANAR_U);
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || width % step_x || height % step_y)
            throw Fail("cannot have size " + std::to_string(width) + "x" + std::to_string(height));
        std::size_t frame_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        if (!packed) {
            const std::size_t sample = static_cast<std::size_t>(vi_.ComponentSize());
            const std::size_t chroma =
                static_cast<std::size_t>(width / step_x) * static_cast<std::size_t>(height / step_y);
            frame_bytes =
                (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 2 * chroma) * sample;
        }
        if (bytes_.empty() || bytes_.size() % frame_bytes != 0)
            throw Fail("holds " + std::to_string(bytes_.size()) + " bytes, not whole frames of " +
                       std::to_string(frame_bytes));
        for (std::size_t at = 0; at < bytes_.size(); at += frame_bytes) frames_.push_back(at);
        vi_.num_frames = static_cast<int>(frames_.size());
    }

    std::string name_;
    std::string path_;
    std::string bytes_;
    std::vector<std::size_t> frames_;  // where each frame's samples start
    VideoInfo vi_;
};

// Y4MSource(path) and RawSource(path, width, height, pixel_type="I420"), so
// that a script that reads files runs in AviSynth+ as in our frame server.
AVSValue __cdecl CreateY4MSource(AVSValue args, void*, IScriptEnvironment* env) {
    try {
        return FileClip::Y4M(args[0].AsString());
    } catch (const Failure& error) {
        env->ThrowError("%s", error.what());
    }
    return AVSValue();  // not reached: ThrowError throws
}

struct RawType {
    const char* name;
    int pixel_type;
};
constexpr RawType kRawTypes[] = {
    {"I420", VideoInfo::CS_I420},           {"YV12", VideoInfo::CS_YV12},
    {"YV16", VideoInfo::CS_YV16},           {"YV24", VideoInfo::CS_YV24},
    {"YUV420P10", VideoInfo::CS_YUV420P10}, {"YUV420P12", VideoInfo::CS_YUV420P12},
    {"YUV420P14", VideoInfo::CS_YUV420P14}, {"YUV420P16", VideoInfo::CS_YUV420P16},
    {"YUV422P10", VideoInfo::CS_YUV422P10}, {"YUV422P12", VideoInfo::CS_YUV422P12},
    {"YUV422P14", VideoInfo::CS_YUV422P14}, {"YUV422P16", VideoInfo::CS_YUV422P16},
    {"YUV444P10", VideoInfo::CS_YUV444P10}, {"YUV444P12", VideoInfo::CS_YUV444P12},
    {"YUV444P14", VideoInfo::CS_YUV444P14}, {"YUV444P16", VideoInfo::CS_YUV444P16},
    {"RGBP", VideoInfo::CS_RGBP},           {"RGBP8", VideoInfo::CS_RGBP8},
    {"RGBP10", VideoInfo::CS_RGBP10},       {"RGBP12", VideoInfo::CS_RGBP12},
    {"RGBP14", VideoInfo::CS_RGBP14},       {"RGBP16", VideoInfo::CS_RGBP16},
    {"RGB32", VideoInfo::CS_BGR32},
};

AVSValue __cdecl CreateRawSource(AVSValue args, void*, IScriptEnvironment* env) {
    const std::string pixel_type = args[3].AsString("I420");
    const auto type = std::find_if(std::begin(kRawTypes), std::end(kRawTypes),
                                   [&](const RawType& t) { return pixel_type == t.name; });
    if (type == std::end(kRawTypes))
        env->ThrowError("RawSource: this client reads no pixel_type '%s'", pixel_type.c_str());
    try {
        return FileClip::Raw(args[0].AsString(), args[1].AsInt(), args[2].AsInt(), type->pixel_type);
    } catch (const Failure& error) {
        env->ThrowError("%s", error.what());
    }
    return AVSValue();  // not reached: ThrowError throws
}

struct Options {
    std::vector<std::string> plugins;
    std::vector<std::pair<std::string, std::string>> clips;    // variable, Y4M file
    std::vector<std::pair<std::string, std::string>> strings;  // variable, value
    std::string script, eval, output;
    bool has_eval = false;
};

// "NAME=VALUE" split at its first '='.
std::pair<std::string, std::string> NameAndValue(const std::string& option, const std::string& pair,
                                                 const char* form) {
    const std::size_t equals = pair.find('=');
    if (equals == 0 || equals == std::string::npos)
        throw std::invalid_argument(option + " '" + pair + "' is not " + form);
    return {pair.substr(0, equals), pair.substr(equals + 1)};
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--plugin") {
            options.plugins.push_back(value());
        } else if (arg == "--clip") {
            options.clips.push_back(NameAndValue(arg, value(), "NAME=FILE.y4m"));
        } else if (arg == "--arg") {
            options.strings.push_back(NameAndValue(arg, value(), "NAME=VALUE"));
        } else if (arg == "--eval") {
            options.eval = value();
            options.has_eval = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            throw std::invalid_argument("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != (options.has_eval ? 1u : 2u))
        throw std::invalid_argument("expected " + std::string(options.has_eval ? "OUTPUT" : "SCRIPT OUTPUT"));
    if (!options.has_eval) options.script = positional.front();
    options.output = positional.back();
    return options;
}

void Write(std::FILE* out, const BYTE* data, int bytes) {
    if (std::fwrite(data, 1, static_cast<std::size_t>(bytes), out) != static_cast<std::size_t>(bytes))
        throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
}

void WriteFrames(const PClip& clip, IScriptEnvironment* env, std::FILE* out) {
    const VideoInfo& vi = clip->GetVideoInfo();
    const bool y4m = vi.IsYV12() && vi.BitsPerComponent() == 8;
    const bool planes = (vi.IsPlanar() && vi.IsYUV() && vi.NumComponents() == 3) || vi.IsPlanarRGB();
    if (!vi.HasVideo() || !(y4m || planes || vi.IsRGB32()))
        throw Failure("the script's clip is not planar YUV, planar RGB or RGB32: it is " +
                      avsplus::FormatName(vi));
    if (y4m) {
        const std::string header = "YUV4MPEG2 W" + std::to_string(vi.width) + " H" +
                                   std::to_string(vi.height) + " F" + std::to_string(vi.fps_numerator) + ":" +
                                   std::to_string(vi.fps_denominator) + " Ip A1:1 C420jpeg\n";
        std::fputs(header.c_str(), out);
    }
    for (int n = 0; n < vi.num_frames; ++n) {
        const PVideoFrame frame = clip->GetFrame(n, env);
        if (y4m || planes) {
            if (y4m) std::fputs("FRAME\n", out);
            for (int p = 0; p < 3; ++p) {
                const int plane = FilePlanes(vi)[p];
                const BYTE* row = frame->GetReadPtr(plane);
                for (int y = 0; y < frame->GetHeight(plane); ++y, row += frame->GetPitch(plane))
                    Write(out, row, frame->GetRowSize(plane));
            }
        } else {
            for (int y = frame->GetHeight() - 1; y >= 0; --y)
                Write(out, frame->GetReadPtr() + static_cast<std::ptrdiff_t>(y) * frame->GetPitch(),
                      frame->GetRowSize());
        }
    }
}

void Run(const Options& options, IScriptEnvironment* env) {
    env->AddFunction("Y4MSource", "s", CreateY4MSource, nullptr);
    env->AddFunction("RawSource", "sii[pixel_type]s", CreateRawSource, nullptr);
    for (const std::string& plugin : options.plugins) env->Invoke("LoadPlugin", AVSValue(plugin.c_str()));
    for (const auto& [name, path] : options.clips)
        env->SetVar(env->SaveString(name.c_str()), AVSValue(PClip(FileClip::Y4M(path))));
    for (const auto& [name, text] : options.strings)
        env->SetVar(env->SaveString(name.c_str()), AVSValue(env->SaveString(text.c_str())));
    const AVSValue result = options.has_eval ? env->Invoke("Eval", AVSValue(options.eval.c_str()))
                                             : env->Invoke("Import", AVSValue(options.script.c_str()));
    if (!result.IsClip()) throw Failure("the script does not return a clip");

    // A device or pipe (/dev/null above all) is written in place: renaming a
    // finished file over it would replace the device for every other program.
    struct stat existing {};
    const bool in_place =
        options.output != "-" && stat(options.output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
    const bool to_stdout = options.output == "-";
    const std::string partial = options.output + ".partial";
    std::FILE* out = to_stdout ? stdout : std::fopen((in_place ? options.output : partial).c_str(), "wb");
    if (!out) throw Failure("cannot create '" + partial + "': " + std::strerror(errno));
    try {
        WriteFrames(result.AsClip(), env, out);
        if (std::fflush(out) != 0)
            throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
    } catch (...) {
        if (!to_stdout) {
            std::fclose(out);
            if (!in_place) std::remove(partial.c_str());
        }
        throw;
    }
    if (in_place) {
        if (std::fclose(out) != 0)
            throw Failure("cannot write '" + options.output + "': " + std::strerror(errno));
        return;
    }
    if (!to_stdout && (std::fclose(out) != 0 || std::rename(partial.c_str(), options.output.c_str()) != 0)) {
        std::remove(partial.c_str());
        throw Failure("cannot write '" + options.output + "': " + std::strerror(errno));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "avs_client: %s\nusage: avs_client [--plugin LIB]... [--clip NAME=FILE.y4m]... [--arg "
                     "NAME=VALUE]... "
                     "(SCRIPT | --eval TEXT) OUTPUT\n",
                     error.what());
        return 2;
    }
    IScriptEnvironment* env = CreateScriptEnvironment(AVISYNTH_INTERFACE_VERSION);
    if (!env) {
        std::fprintf(stderr, "avs_client: AviSynth+ refused to create a script environment\n");
        return 1;
    }
    int status = 0;
    try {
        Run(options, env);
    } catch (const AvisynthError& error) {
        std::fprintf(stderr, "avs_client: %s\n", error.msg);
        status = 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "avs_client: %s\n", error.what());
        status = 1;
    }
    env->DeleteScriptEnvironment();
    return status;
}

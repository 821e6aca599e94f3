// "Frame: n/total (fps, ETA)" on standard error, refreshed at most twice a
// second: while frames are written, and while the script loads, for the
// frames that sources deliver to measuring functions.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "frameserver/environment/clip_description.h"
#include "plugin/host_interface.h"

// "Frame: 12/50 (24.00 fps, ETA 0:00:02)"; rates are left out until time has passed.
// done is the position reached, fetched the frames fetched to reach it.
std::string FormatProgress(int done, int total, int fetched, double elapsed_seconds);

inline constexpr double kProgressRefreshSeconds = 0.5;

class ProgressMeter {
public:
    using Sink = std::function<void(const std::string&)>;
    using Clock = std::function<double()>;  // seconds

    // By default, standard error and a steady clock.
    explicit ProgressMeter(Sink sink = {}, Clock clock = {});

    double Now() const { return clock_(); }
    // Shows the position unless it was shown less than half a second ago; a
    // position held back is shown by the next update or by Finish. Several
    // threads may update at once.
    void Update(int done, int total, int fetched, double started);
    // Shows a held-back position and ends the line, if anything was shown.
    void Finish();

    // Sources report only while the script loads: afterwards the writer
    // reports. Read by every thread that asks a source for frames.
    void ListenToSources(bool listen) { listening_.store(listen, std::memory_order_release); }
    bool ListeningToSources() const { return listening_.load(std::memory_order_acquire); }

private:
    void Show(const std::string& text);

    Sink sink_;
    Clock clock_;
    std::atomic<bool> listening_{false};
    std::mutex mutex_;  // guards what follows
    bool line_open_ = false;
    double last_shown_ = 0.0;
    std::string pending_;
    std::size_t shown_width_ = 0;
};

// Passes every frame of a source through and reports each to the meter while
// it listens to sources. The interpreter puts one around each source, so the
// sources themselves need not know. Measuring functions may fetch frames on
// several workers while the script loads: the position shown is the highest
// frame delivered, so it never goes back.
class ProgressClip final : public avs25::GenericVideoFilter, public DescribedClip {
public:
    ProgressClip(avs25::PClip source, std::shared_ptr<ProgressMeter> meter)
        : avs25::GenericVideoFilter(source), meter_(std::move(meter)), description_(DescriptionOf(*source)) {}

    avs25::PVideoFrame GetFrame(int n, avs25::IScriptEnvironment* env) override;
    const VideoDescription& Description() const override { return description_; }

private:
    std::shared_ptr<ProgressMeter> meter_;
    std::mutex mutex_;  // guards what follows
    double started_ = -1.0;
    int fetched_ = 0;
    int reached_ = 0;
    const VideoDescription description_;
};

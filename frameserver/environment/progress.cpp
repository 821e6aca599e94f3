/*
 * Turns frame counts into a status line that is rewritten in place. While the meter listens to
 * sources, ProgressClip counts the frames its child delivers and passes the totals to
 * ProgressMeter::Update, which shows the formatted text or holds it in pending_; Finish shows what
 * was held back and ends the line. The clip's lock is taken before the meter's, and the sink runs
 * under the meter's lock.
 */
#include "frameserver/environment/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace avs25;

namespace {

void WriteToStandardError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string FormatProgress(int done, int total, int fetched, double elapsed_seconds) {
    std::string text = "Frame: " + std::to_string(done) + "/" + std::to_string(total);
    // Written as a negation so that a NaN time also leaves the rates out; past here neither
    // division meets a zero.
    if (!(elapsed_seconds > 0.0) || done <= 0) return text;
    char rates[96];
    const double fps = fetched / elapsed_seconds;
    // The remaining positions at the pace kept so far, rounded up to a second.
    const double remaining = total > done ? (total - done) * elapsed_seconds / done : 0.0;
    // 12 of 50 frames in 0.5 s leave 38 * 0.5 / 12 = 1.58 s, shown as 0:00:02; the cap is
    // 99:59:59.
    const long long eta = std::min(static_cast<long long>(std::ceil(remaining)), 359999LL);
    std::snprintf(rates, sizeof rates, " (%.2f fps, ETA %lld:%02lld:%02lld)", fps, eta / 3600, eta / 60 % 60,
                  eta % 60);
    return text + rates;
}

ProgressMeter::ProgressMeter(Sink sink, Clock clock)
    : sink_(sink ? std::move(sink) : Sink(WriteToStandardError)),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

void ProgressMeter::Update(int done, int total, int fetched, double started) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const double now = Now();
    const std::string text = FormatProgress(done, total, fetched, now - started);
    // With no line open, at the start or after Finish, the text is shown at once.
    if (line_open_ && now - last_shown_ < kProgressRefreshSeconds) {
        pending_ = text;
        return;
    }
    last_shown_ = now;
    Show(text);
}

void ProgressMeter::Finish() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_.empty()) Show(pending_);
    if (line_open_) sink_("\n");
    line_open_ = false;
    shown_width_ = 0;
}

void ProgressMeter::Show(const std::string& text) {
    // Overwrite the line in place; pad when the new text is shorter.
    std::string line = "\r" + text;
    if (text.size() < shown_width_) line.append(shown_width_ - text.size(), ' ');
    shown_width_ = text.size();
    pending_.clear();
    line_open_ = true;
    sink_(line);
}

PVideoFrame ProgressClip::GetFrame(int n, IScriptEnvironment* env) {
    if (!meter_->ListeningToSources()) return child->GetFrame(n, env);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Negative means not started: the clock runs from the first request, before its fetch, so
        // that frame's own time counts in the rate.
        if (started_ < 0.0) started_ = meter_->Now();
    }
    PVideoFrame frame = child->GetFrame(n, env);
    // Under one lock, so that a slower worker's lower frame is not shown last.
    const std::lock_guard<std::mutex> lock(mutex_);
    reached_ = std::max(reached_, n + 1);
    meter_->Update(reached_, vi.num_frames, ++fetched_, started_);
    return frame;
}

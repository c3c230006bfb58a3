// The video interface. Retraces are produced at the host's poll points whenever the time base
// has passed the next field's time, so the game's retrace callbacks run even when it never
// waits for one; WaitForRetrace moves time to that point (by sleeping, or by advancing virtual
// time) and polls.
#include "host/vi/VI.h"

#include "host/os/OS.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace host::vi {

namespace {

constexpr uint8_t kVFilterDefault[7] = {8, 8, 10, 12, 10, 8, 8};
// Progressive scan shows each line once, so the display copy filters only within the frame.
constexpr uint8_t kVFilterProgressive[7] = {0, 0, 21, 22, 21, 0, 0};

constexpr RenderModeObj MakeMode(uint32_t tvMode, uint16_t efbHeight, uint16_t xfbHeight, uint16_t yOrigin,
                                 uint32_t xfbMode, const uint8_t (&vfilter)[7]) {
    RenderModeObj m;
    m.tvMode = tvMode;
    m.fbWidth = 640;
    m.efbHeight = efbHeight;
    m.xfbHeight = xfbHeight;
    m.viXOrigin = 40;
    m.viYOrigin = yOrigin;
    m.viWidth = 640;
    m.viHeight = xfbHeight;
    m.xfbMode = xfbMode;
    for (auto& sample : m.samplePattern) sample[0] = sample[1] = 6;
    for (int i = 0; i < 7; ++i) m.vfilter[i] = vfilter[i];
    return m;
}

// A retrace handler gets its retrace number through the dispatcher's context pointer.
void* CountToContext(uint32_t count) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(count));
}
uint32_t ContextToCount(void* context) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
}

// In real-time mode a stall longer than this many fields (a debugger stop, a slow load) skips
// the missed retraces instead of delivering a burst of them.
constexpr int kMaxCatchUpFields = 4;

struct State {
    RenderModeObj mode = Ntsc480IntDf;

    // Shadow registers, written by the calls and latched at the first retrace after Flush.
    void* nextFrameBuffer = nullptr;
    bool nextBlack = true;
    bool flushPending = false;

    // What the screen shows.
    void* shownFrameBuffer = nullptr;
    bool shownBlack = true;

    uint32_t retraceCount = 0;
    // The retrace timer starts at the first wait, so that nothing reads the clock before the
    // host has chosen between real and virtual time.
    bool timerRunning = false;
    os::Time nextRetrace = 0;

    RetraceCallback preRetrace = nullptr;
    RetraceCallback postRetrace = nullptr;
    Presenter presenter = nullptr;
    void* presenterContext = nullptr;
};

State& S() {
    static State state;
    return state;
}

bool KnownFormat(uint32_t tvMode) {
    switch (tvMode >> 2) {
    case kTvNtsc:
    case kTvPal:
    case kTvMpal:
    case kTvEurgb60:
        return true;
    default:
        return false;
    }
}

// Runs on the game thread with interrupts masked: the hardware's order within one retrace.
void HandleRetrace(void* context) {
    State& s = S();
    uint32_t count = ContextToCount(context);
    if (s.preRetrace) s.preRetrace(count);
    if (s.flushPending) {
        s.shownFrameBuffer = s.nextFrameBuffer;
        s.shownBlack = s.nextBlack;
        s.flushPending = false;
    }
    if (s.presenter) {
        const void* shown = s.shownBlack ? nullptr : s.shownFrameBuffer;
        s.presenter(s.presenterContext, shown, s.mode.fbWidth, s.mode.xfbHeight);
    }
    if (s.postRetrace) s.postRetrace(count);
}

void Retrace() {
    State& s = S();
    ++s.retraceCount;
    os::PostInterrupt(HandleRetrace, CountToContext(s.retraceCount));
}

// Produces every retrace whose time has come. Also the poll source.
void CatchUp() {
    State& s = S();
    if (!s.timerRunning) return;
    const os::Time period = FieldTicks();
    const os::Time now = os::GetTime();
    const bool realTime = !os::IsDeterministic();
    int produced = 0;
    while (now >= s.nextRetrace) {
        Retrace();
        s.nextRetrace += period;
        if (realTime && ++produced >= kMaxCatchUpFields && now >= s.nextRetrace) {
            s.nextRetrace = now + period;
            break;
        }
    }
}

void StartTimer() {
    State& s = S();
    os::AddPollSource(CatchUp);
    const os::Time period = FieldTicks();
    const os::Time now = os::GetTime();
    // A new timer, or a clock that was set back (tests), starts one field from now.
    if (!s.timerRunning || s.nextRetrace > now + period) s.nextRetrace = now + period;
    s.timerRunning = true;
}

} // namespace

const RenderModeObj Ntsc480IntDf = MakeMode(kTvModeNtscInt, 480, 480, 0, kXfbDoubleField, kVFilterDefault);
const RenderModeObj Ntsc480Prog =
    MakeMode(kTvModeNtscProg, 480, 480, 0, kXfbSingleField, kVFilterProgressive);
const RenderModeObj Pal528IntDf = MakeMode(kTvModePalInt, 528, 528, 23, kXfbDoubleField, kVFilterDefault);
const RenderModeObj Eurgb60Hz480IntDf =
    MakeMode(kTvModeEurgb60Int, 480, 480, 0, kXfbDoubleField, kVFilterDefault);

void Init() {
    // The state is ready at its first use; nothing is reset by a second call.
    S();
}

void Configure(const RenderModeObj* mode) {
    if (!mode) {
        os::Report("VI: Configure without a render mode ignored\n");
        return;
    }
    if (!KnownFormat(mode->tvMode) || mode->fbWidth == 0 || mode->efbHeight == 0 || mode->xfbHeight == 0) {
        os::Report("VI: render mode (tv mode %u, %ux%u, xfb height %u) ignored\n", mode->tvMode,
                   mode->fbWidth, mode->efbHeight, mode->xfbHeight);
        return;
    }
    S().mode = *mode;
}

const RenderModeObj& GetRenderMode() {
    return S().mode;
}

void SetNextFrameBuffer(void* frameBuffer) {
    S().nextFrameBuffer = frameBuffer;
}

void SetBlack(bool black) {
    S().nextBlack = black;
}

void Flush() {
    S().flushPending = true;
}

int64_t FieldTicks() {
    // NTSC-timed formats run at 60/1.001 fields a second: exactly 675675 ticks of the time base.
    constexpr os::Time kNtscField = static_cast<os::Time>(os::kTimerClock) * 1001 / 60000;
    constexpr os::Time kPalField = os::kTimerClock / 50;
    return (S().mode.tvMode >> 2) == kTvPal ? kPalField : kNtscField;
}

void WaitForRetrace() {
    State& s = S();
    StartTimer();
    const uint32_t start = s.retraceCount;
    while (s.retraceCount == start) {
        const os::Time wait = s.nextRetrace - os::GetTime();
        if (wait > 0) {
            if (os::IsDeterministic()) {
                os::AdvanceTime(wait);
            } else {
                // ns = ticks * 1e9 / kTimerClock; a field is under a million ticks, so no overflow.
                std::this_thread::sleep_for(std::chrono::nanoseconds(wait * 1000000000 / os::kTimerClock));
            }
        }
        CatchUp();
    }
    os::PollInterrupts();
}

uint32_t GetRetraceCount() {
    return S().retraceCount;
}

RetraceCallback SetPreRetraceCallback(RetraceCallback callback) {
    RetraceCallback old = S().preRetrace;
    S().preRetrace = callback;
    return old;
}

RetraceCallback SetPostRetraceCallback(RetraceCallback callback) {
    RetraceCallback old = S().postRetrace;
    S().postRetrace = callback;
    return old;
}

void SetPresenter(Presenter present, void* context) {
    S().presenter = present;
    S().presenterContext = present ? context : nullptr;
}

void ResetForTests() {
    S() = State{};
}

} // namespace host::vi

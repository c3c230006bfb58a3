// The video interface: television modes, the frame buffer scanned out, the retrace and its
// callbacks, and the hook through which the back end shows each retrace's picture.
#pragma once

#include <cstdint>

namespace host::vi {

// A television mode code is (format << 2) | scan, as the video hardware numbers them.
enum TvFormat : uint32_t { kTvNtsc = 0, kTvPal = 1, kTvMpal = 2, kTvEurgb60 = 5 };
enum TvScan : uint32_t { kScanInterlaced = 0, kScanNonInterlaced = 1, kScanProgressive = 2 };
constexpr uint32_t TvMode(TvFormat format, TvScan scan) {
    return (static_cast<uint32_t>(format) << 2) | static_cast<uint32_t>(scan);
}
constexpr uint32_t kTvModeNtscInt = TvMode(kTvNtsc, kScanInterlaced);
constexpr uint32_t kTvModeNtscProg = TvMode(kTvNtsc, kScanProgressive);
constexpr uint32_t kTvModePalInt = TvMode(kTvPal, kScanInterlaced);
constexpr uint32_t kTvModeEurgb60Int = TvMode(kTvEurgb60, kScanInterlaced);

// How the external frame buffer is scanned: one field of lines shown twice, or both fields.
enum XfbMode : uint32_t { kXfbSingleField = 0, kXfbDoubleField = 1 };

// A render mode: what the frame buffers and the display hold. The graphics library's copy and
// overscan calls read and adjust the same record.
struct RenderModeObj {
    uint32_t tvMode = kTvModeNtscInt;
    uint16_t fbWidth = 640;   // frame-buffer width in pixels
    uint16_t efbHeight = 480; // lines drawn into the embedded frame buffer
    uint16_t xfbHeight = 480; // lines of the external (display) frame buffer
    uint16_t viXOrigin = 40;  // where the picture sits on the screen
    uint16_t viYOrigin = 0;
    uint16_t viWidth = 640; // the displayed size
    uint16_t viHeight = 480;
    uint32_t xfbMode = kXfbDoubleField;
    uint8_t fieldRendering = 0;
    uint8_t aa = 0;                    // anti-aliased (multi-sample) frame buffer
    uint8_t samplePattern[12][2] = {}; // sub-pixel sample positions, for anti-aliasing
    uint8_t vfilter[7] = {};           // vertical filter of the display copy, coefficients in 64ths
};

// The modes the graphics library offers.
extern const RenderModeObj Ntsc480IntDf;
extern const RenderModeObj Ntsc480Prog;
extern const RenderModeObj Pal528IntDf;
extern const RenderModeObj Eurgb60Hz480IntDf;

// Receives the retrace count (after the retrace being handled was counted).
using RetraceCallback = void (*)(uint32_t retraceCount);

// Start-up: NTSC 480 interlaced, black, no frame buffer, no callbacks. Safe to call more than
// once; later calls keep the state.
void Init();
// Takes the mode's television timing and sizes. A mode with an unknown television format or
// zero sizes is reported and ignored.
void Configure(const RenderModeObj* mode);
// The mode last configured (NTSC 480 interlaced before any).
const RenderModeObj& GetRenderMode();

// Frame buffer and blanking changes are latched: they reach the screen at the first retrace
// after Flush, never before.
void SetNextFrameBuffer(void* frameBuffer);
void SetBlack(bool black);
void Flush();

// Blocks until the next retrace has happened, then returns (a poll point). Real-time mode
// sleeps until the field's time on the host clock; deterministic mode advances virtual time by
// one field and never sleeps. The first wait starts the retrace timer; from then on retraces
// also happen at every poll point that finds their time has come.
void WaitForRetrace();
uint32_t GetRetraceCount();
// Time base ticks per field of the configured television format (59.94 Hz, or 50 Hz for PAL).
int64_t FieldTicks();

// Retrace callbacks run on the game thread through the interrupt dispatcher, with interrupts
// masked: per retrace the pre-retrace callback, then the latching of flushed changes (so a
// frame buffer flushed by the pre-retrace callback is shown at that retrace), then the
// presenter, then the post-retrace callback. Each returns the callback it replaces.
RetraceCallback SetPreRetraceCallback(RetraceCallback callback);
RetraceCallback SetPostRetraceCallback(RetraceCallback callback);

// The back end's display hook: called once per retrace with the frame buffer being scanned out
// (null while black or before any was shown) and its size (frame-buffer width by XFB height of
// the configured mode). Without a presenter, retraces show nothing.
using Presenter = void (*)(void* context, const void* frameBuffer, uint16_t width, uint16_t height);
void SetPresenter(Presenter present, void* context);

// Power-on state again, for tests (presenter and callbacks removed, retrace timer stopped).
void ResetForTests();

} // namespace host::vi

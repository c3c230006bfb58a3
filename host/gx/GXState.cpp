// The one graphics state, start-up, the back-end switch, bad-argument reporting and
// synchronisation (tokens, draw done, breakpoint).
#include "host/gx/GXInternal.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace host::gx {

// Fills what the member initialisers leave open: the matrix memories, the projection and the
// sample pattern have none, and generators and stages need values that depend on their index.
State::State() {
    std::memset(posTexMtx, 0, sizeof(posTexMtx));
    std::memset(nrmMtx, 0, sizeof(nrmMtx));
    std::memset(postMtx, 0, sizeof(postMtx));
    for (uint32_t i = 0; i < 3; ++i) {
        posTexMtx[kIdentityRow + i][i] = 1.0f;
        postMtx[kPostIdentityRow + i][i] = 1.0f;
    }
    // Position matrix 0 and its normal matrix start as the identity.
    for (uint32_t i = 0; i < 3; ++i) {
        posTexMtx[i][i] = 1.0f;
        nrmMtx[i][i] = 1.0f;
    }
    std::memset(projection, 0, sizeof(projection));
    for (uint32_t i = 0; i < 4; ++i) projection[i][i] = 1.0f;
    for (uint32_t n = 0; n < MAX_TEXCOORD; ++n) {
        texGens[n].source = static_cast<TexGenSrc>(TG_TEX0 + n);
    }
    // Stages 0-7 read coordinate n and map n with channel COLOR0A0 and replace the colour with
    // the texture's; the rest have nothing ordered.
    for (uint32_t n = 0; n < MAX_TEVSTAGE; ++n) {
        TevStageSetting& s = tevStages[n];
        if (n < MAX_TEXCOORD) {
            s.texCoord = static_cast<TexCoordID>(n);
            s.texMap = n;
            s.channel = COLOR0A0;
        }
        s.colorIn[0] = CC_ZERO;
        s.colorIn[1] = CC_ZERO;
        s.colorIn[2] = CC_ZERO;
        // With the first three inputs zero and the default TEV_ADD, a stage outputs its fourth
        // input alone; this replaces the member default, which passes on the previous result.
        s.colorIn[3] = CC_TEXC;
        s.alphaIn[0] = CA_ZERO;
        s.alphaIn[1] = CA_ZERO;
        s.alphaIn[2] = CA_ZERO;
        s.alphaIn[3] = CA_TEXA;
    }
    for (uint32_t r = 0; r < MAX_TEVREG; ++r) tevColors[r] = ColorS10{255, 255, 255, 255};
    // Default multisample pattern: every sample at the pixel centre.
    for (auto& p : samplePattern) p[0] = p[1] = 6;
}

namespace {

State gState;
Backend* gBackend = nullptr;
NullBackend gNullBackend;
FifoObj gFifo;
// Call name and message joined by a newline; a pair found here has been reported since the last
// Init.
std::unordered_set<std::string> gReported;

DrawSyncCallback gDrawSyncCallback = nullptr;
DrawDoneCallback gDrawDoneCallback = nullptr;
BreakPtCallback gBreakPtCallback = nullptr;

// Synchronisation events held behind a breakpoint, in issue order: a token, or kDrawDoneEvent.
constexpr int32_t kDrawDoneEvent = -1;
// Tokens are 0..65535, so the signed 32-bit element keeps -1 apart from each of them.
std::vector<int32_t> gHeld;
// Set by SetDrawDone, cleared when the marker is reached or Init drops it; WaitDrawDone loops on
// it.
bool gDrawDonePending = false;
// Retraces WaitDrawDone waits for a breakpoint's release before giving up on it.
constexpr int kMaxHeldRetraces = 8;

void OnCacheOp(void*, os::CacheOp op, void* addr, uint32_t bytes) {
    // A store leaves memory unchanged for the processor; a flush or invalidate means the CPU
    // rewrote it (or is about to read what the processor wrote).
    if (op == os::CacheOp::Store) return;
    GetBackend()->InvalidateTexRange(addr, bytes);
}

void RunDrawSync(void* context) {
    // The token travels in the context pointer, so a callback that runs late still gets its own
    // token even if drawSyncToken has moved on. The callback is looked up at dispatch, not when
    // the event was posted.
    if (gDrawSyncCallback) gDrawSyncCallback(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(context)));
}
void RunDrawDone(void*) {
    if (gDrawDoneCallback) gDrawDoneCallback();
}
void RunBreakPt(void*) {
    if (gBreakPtCallback) gBreakPtCallback();
}

} // namespace

namespace detail {

State& MutableState() {
    return gState;
}

bool Bad(const char* call, const char* what) {
    if (gReported.insert(std::string(call) + '\n' + what).second)
        os::Report("GX %s: %s; ignored\n", call, what);
    return false;
}

void ForgetReports() {
    gReported.clear();
}

} // namespace detail

const State& GetState() {
    return gState;
}

void SetBackend(Backend* backend) {
    gBackend = backend;
}

Backend* GetBackend() {
    return gBackend ? gBackend : &gNullBackend;
}

FifoObj* Init(void* fifoBase, uint32_t fifoSize) {
    // The serial keeps counting, so that a back end never mistakes the new state for an old one.
    const uint64_t serial = gState.serial, keySerial = gState.keySerial;
    gState = State();
    // Assigning State() set both counters back to 1; a serial of 7 before the call is 8 after it.
    gState.serial = serial + 1;
    gState.keySerial = keySerial + 1;
    detail::ForgetReports();
    detail::ResetVertexPath();
    detail::ResetDisplayList();
    gDrawSyncCallback = nullptr;
    gDrawDoneCallback = nullptr;
    gBreakPtCallback = nullptr;
    // Held events are dropped without being reached, so no callback runs for them. The pending
    // flag has to go with them, or WaitDrawDone would wait for a marker that is no longer queued.
    gHeld.clear();
    gDrawDonePending = false;
    SetTexRegionCallback(nullptr);
    gFifo = FifoObj{fifoBase, fifoSize, fifoBase, fifoBase};
    // Removing first keeps a repeated Init from registering the listener twice.
    os::RemoveCacheListener(OnCacheOp, nullptr);
    os::AddCacheListener(OnCacheOp, nullptr);
    GetBackend()->InvalidateTexAll();
    return &gFifo;
}

void AdjustForOverscan(const vi::RenderModeObj* in, vi::RenderModeObj* out, uint16_t hor, uint16_t ver) {
    if (!in || !out) return (void)detail::Bad("AdjustForOverscan", "null render mode");
    // The copy lets in and out be the same object.
    const vi::RenderModeObj m = *in;
    // The margins must leave at least one pixel or line, so the narrowed subtractions below cannot
    // wrap and the division by xfbHeight does not meet zero.
    if (2u * hor >= m.fbWidth || 2u * hor >= m.viWidth || 2u * ver >= m.xfbHeight || 2u * ver >= m.viHeight ||
        m.xfbHeight == 0)
        return (void)detail::Bad("AdjustForOverscan", "overscan larger than the picture");
    *out = m;
    out->fbWidth = static_cast<uint16_t>(m.fbWidth - 2 * hor);
    // The margin is scaled by efbHeight / xfbHeight: with efbHeight 240, xfbHeight 480 and ver 16
    // it removes 32 * 240 / 480 = 16 lines, leaving 224.
    out->efbHeight = static_cast<uint16_t>(m.efbHeight - 2u * ver * m.efbHeight / m.xfbHeight);
    out->xfbHeight = static_cast<uint16_t>(m.xfbHeight - 2 * ver);
    out->viWidth = static_cast<uint16_t>(m.viWidth - 2 * hor);
    out->viHeight = static_cast<uint16_t>(m.viHeight - 2 * ver);
    out->viXOrigin = static_cast<uint16_t>(m.viXOrigin + hor);
    out->viYOrigin = static_cast<uint16_t>(m.viYOrigin + ver);
}

FifoObj* GetCPUFifo() {
    return &gFifo;
}
FifoObj* GetGPFifo() {
    return &gFifo;
}

void GetFifoPtrs(const FifoObj* fifo, void** readPtr, void** writePtr) {
    if (readPtr) *readPtr = fifo ? fifo->readPtr : nullptr;
    if (writePtr) *writePtr = fifo ? fifo->writePtr : nullptr;
}

void Flush() {
    GetBackend()->Flush();
}

namespace {

void ReachToken(uint16_t token) {
    // Stored before the callback is queued, so ReadDrawSync shows the token even while interrupts
    // are masked.
    gState.drawSyncToken = token;
    GetBackend()->DrawSync(token);
    os::PostInterrupt(RunDrawSync, reinterpret_cast<void*>(static_cast<uintptr_t>(token)));
}

void ReachDrawDone() {
    gDrawDonePending = false;
    GetBackend()->DrawDone();
    os::PostInterrupt(RunDrawDone, nullptr);
}

} // namespace

void SetDrawSync(uint16_t token) {
    if (gState.breakPtEnabled)
        gHeld.push_back(token);
    else
        ReachToken(token);
}

uint16_t ReadDrawSync() {
    return gState.drawSyncToken;
}

DrawSyncCallback SetDrawSyncCallback(DrawSyncCallback callback) {
    DrawSyncCallback old = gDrawSyncCallback;
    gDrawSyncCallback = callback;
    return old;
}

void SetDrawDone() {
    ++gState.drawDoneCount;
    GetBackend()->Flush();
    // Must come before ReachDrawDone, which clears it; the other way round the marker would stay
    // pending.
    gDrawDonePending = true;
    if (gState.breakPtEnabled)
        gHeld.push_back(kDrawDoneEvent);
    else
        ReachDrawDone();
}

void WaitDrawDone() {
    // Gives a queued breakpoint callback the chance to call DisableBreakPt before any waiting
    // starts.
    os::PollInterrupts();
    // Held behind a breakpoint: the retrace callbacks release it once the display has caught up.
    for (int retraces = 0; gDrawDonePending; ++retraces) {
        // With interrupts masked no callback can release the breakpoint, so it is released at
        // once; otherwise rounds 0 to 7 wait one retrace each and round 8 gives up.
        if (os::InterruptMaskLevel() > 0 || retraces >= kMaxHeldRetraces) {
            detail::Bad("WaitDrawDone", "breakpoint not released while waiting; released now");
            DisableBreakPt();
            os::PollInterrupts();
            break;
        }
        vi::WaitForRetrace();
    }
}

void DrawDone() {
    SetDrawDone();
    WaitDrawDone();
}

DrawDoneCallback SetDrawDoneCallback(DrawDoneCallback callback) {
    DrawDoneCallback old = gDrawDoneCallback;
    gDrawDoneCallback = callback;
    return old;
}

void EnableBreakPt(void* writePtr) {
    gState.breakPtEnabled = true;
    gState.breakPtAddress = writePtr;
    // The breakpoint counts as reached at once: the address is only recorded, and later tokens and
    // draw-done markers are held until DisableBreakPt.
    os::PostInterrupt(RunBreakPt, nullptr);
}

void DisableBreakPt() {
    gState.breakPtEnabled = false;
    gState.breakPtAddress = nullptr;
    std::vector<int32_t> held;
    // The flag is cleared and the queue emptied before the replay, so an event issued during the
    // loop is reached directly and cannot disturb the iteration. Held {5, -1} reaches token 5,
    // then draw done.
    held.swap(gHeld);
    for (int32_t e : held) {
        if (e == kDrawDoneEvent)
            ReachDrawDone();
        else
            ReachToken(static_cast<uint16_t>(e));
    }
}

BreakPtCallback SetBreakPtCallback(BreakPtCallback callback) {
    BreakPtCallback old = gBreakPtCallback;
    gBreakPtCallback = callback;
    return old;
}

// Appends to out without clearing it, with indices counted from 0 within the primitive. An
// incomplete last primitive is dropped: 7 vertices as QUADS give one quad, so two triangles.
void TriangulateIndices(Primitive primitive, uint32_t count, std::vector<uint32_t>& out) {
    switch (primitive) {
    case QUADS:
        for (uint32_t i = 0; i + 3 < count; i += 4) out.insert(out.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
        break;
    case TRIANGLES:
        for (uint32_t i = 0; i + 2 < count; i += 3) out.insert(out.end(), {i, i + 1, i + 2});
        break;
    case TRIANGLESTRIP:
        for (uint32_t i = 0; i + 2 < count; ++i) {
            // Odd triangles swap their first two vertices to keep the winding of the even ones:
            // four vertices give {0, 1, 2} and {2, 1, 3}.
            if (i & 1)
                out.insert(out.end(), {i + 1, i, i + 2});
            else
                out.insert(out.end(), {i, i + 1, i + 2});
        }
        break;
    case TRIANGLEFAN:
        for (uint32_t i = 1; i + 1 < count; ++i) out.insert(out.end(), {0, i, i + 1});
        break;
    default:
        break;
    }
}

} // namespace host::gx

// The screenshot service over host I/O.
#include "engine/render/gc/gcScreenshot.h"

#include <algorithm>
#include <cstring>

#include "host/gx/GX.h"
#include "host/hio/HIO.h"
#include "host/os/OS.h"

namespace hio = host::hio;

namespace {

constexpr uint32_t kPictureWidth = 640;
constexpr uint32_t kPiecesPerChunk = kScreenshotChunkBytes / kScreenshotPieceBytes; // 100

// What the held buffer holds: a display-buffer copy, an RGB copy, or the low-memory staging piece.
enum class Held { None, Display, Rgb, Staging };

uint32_t g_connected = 0;
int32_t g_usb_channel = -1;
volatile uint32_t g_mail_waiting = 0;
uint32_t g_minimize_buffer = 0;
uint32_t g_received_signal = 0;
uint8_t* g_data = nullptr;
uint32_t g_dataBytes = 0;
Held g_dataKind = Held::None;
uint32_t g_timeoutPasses = kScreenshotTimeoutPasses;
// Bytes of the display buffer of the current call.
uint32_t g_displayBytes = kScreenshotDisplayBytes;

bool IsDisplayChunk(uint32_t code) {
    return code >= kScreenshotFirstDisplayChunk && code <= kScreenshotLastDisplayChunk;
}
bool IsRgbChunk(uint32_t code) {
    return code >= kScreenshotFirstRgbChunk && code <= kScreenshotLastRgbChunk;
}
bool IsPing(uint32_t code) {
    return code >= kScreenshotFirstPing && code <= kScreenshotLastPing;
}

void FreeHeld(ScreenshotFree free) {
    if (g_data && free) free(g_data);
    g_data = nullptr;
    g_dataBytes = 0;
    g_dataKind = Held::None;
}

// A buffer of at least `bytes` for `kind`. One held for another kind, or too small, is given back
// first: a host that changes picture kind or mode in the middle of a picture must not have a
// larger picture written into a smaller buffer.
uint8_t* Hold(Held kind, uint32_t bytes, ScreenshotAlloc alloc, ScreenshotFree free) {
    if (g_data && (g_dataKind != kind || g_dataBytes < bytes)) FreeHeld(free);
    if (!g_data) {
        g_data = alloc ? static_cast<uint8_t*>(alloc(bytes)) : nullptr;
        if (!g_data) {
            host::os::Report("SCREENSHOT: no memory for 0x%x bytes.\n", unsigned(bytes));
            return nullptr;
        }
        g_dataBytes = bytes;
        g_dataKind = kind;
    }
    return g_data;
}

void WriteRetried(uint32_t address, const void* data, uint32_t bytes) {
    while (!hio::Write(address, data, int32_t(bytes))) {
    }
}

void MailRetried(uint32_t word) {
    while (!hio::WriteMailbox(word)) {
    }
}

// Byte `offset` of the RGB picture: pixels row by row from the top, R, G, B each.
class RgbReader {
public:
    uint8_t At(uint32_t offset) {
        const uint32_t pixel = offset / 3;
        if (pixel != mPixel) {
            mPixel = pixel;
            host::gx::PeekARGB(uint16_t(pixel % kPictureWidth), uint16_t(pixel / kPictureWidth), &mColor);
        }
        return uint8_t(mColor >> (8 * (2 - offset % 3)));
    }

private:
    uint32_t mPixel = 0xFFFFFFFFu;
    uint32_t mColor = 0;
};

// Byte `offset` of the display buffer; nothing lies beyond its end.
uint8_t DisplayByte(const void* buffer, uint32_t offset) {
    return buffer && offset < g_displayBytes ? static_cast<const uint8_t*>(buffer)[offset] : 0;
}

// Sends one chunk through the 1 KB staging buffer in 100 pieces at 0x500 + 0x400 i.
template <typename ByteAt>
bool SendPieces(uint32_t chunkStart, ByteAt byteAt, ScreenshotAlloc alloc, ScreenshotFree free) {
    uint8_t* piece = Hold(Held::Staging, kScreenshotPieceBytes, alloc, free);
    if (!piece) return false;
    for (uint32_t i = 0; i < kPiecesPerChunk; ++i) {
        const uint32_t start = chunkStart + i * kScreenshotPieceBytes;
        for (uint32_t k = 0; k < kScreenshotPieceBytes; ++k) piece[k] = byteAt(start + k);
        host::os::DCFlushRange(piece, kScreenshotPieceBytes);
        WriteRetried(kScreenshotHostAddress + i * kScreenshotPieceBytes, piece, kScreenshotPieceBytes);
    }
    return true;
}

} // namespace

bool HostIOEnumCallback(int32_t channel) {
    g_usb_channel = channel;
    return true;
}

void HostIOCallback() {
    g_mail_waiting = 1;
}

int GrabChunk(uint32_t code, void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free) {
    const bool lowMemory = g_minimize_buffer != 0;
    bool sent = false;
    if (IsDisplayChunk(code)) {
        const uint32_t start = (code - kScreenshotFirstDisplayChunk) * kScreenshotChunkBytes;
        if (!lowMemory) {
            if (code == kScreenshotFirstDisplayChunk || g_dataKind != Held::Display) {
                if (uint8_t* copy = Hold(Held::Display, kScreenshotDisplayBytes, alloc, free)) {
                    const uint32_t n = displayBuffer ? std::min(g_displayBytes, kScreenshotDisplayBytes) : 0;
                    if (n) std::memcpy(copy, displayBuffer, n);
                    std::memset(copy + n, 0, kScreenshotDisplayBytes - n);
                    host::os::DCFlushRange(copy, kScreenshotDisplayBytes);
                    host::os::Report("SCREENSHOT: Saved off screenshot to local memory.\n");
                }
            }
            if (g_dataKind == Held::Display) {
                WriteRetried(kScreenshotHostAddress, g_data + start, kScreenshotChunkBytes);
                sent = true;
            }
        } else if (displayBuffer && start + kScreenshotChunkBytes <= g_displayBytes) {
            WriteRetried(kScreenshotHostAddress, static_cast<uint8_t*>(displayBuffer) + start,
                         kScreenshotChunkBytes);
            sent = true;
        } else {
            // The chunk reaches past the end of a smaller display buffer: piece by piece, zeros
            // beyond it.
            sent = SendPieces(
                start, [&](uint32_t offset) { return DisplayByte(displayBuffer, offset); }, alloc, free);
        }
    } else if (IsRgbChunk(code)) {
        const uint32_t start = (code - kScreenshotFirstRgbChunk) * kScreenshotChunkBytes;
        RgbReader reader;
        if (!lowMemory) {
            if (code == kScreenshotFirstRgbChunk || g_dataKind != Held::Rgb) {
                if (uint8_t* copy = Hold(Held::Rgb, kScreenshotRgbBytes, alloc, free)) {
                    for (uint32_t i = 0; i < kScreenshotRgbBytes; ++i) copy[i] = reader.At(i);
                    host::os::DCFlushRange(copy, kScreenshotRgbBytes);
                    host::os::Report("SCREENSHOT: Saved off screenshot to local memory.\n");
                }
            }
            if (g_dataKind == Held::Rgb) {
                WriteRetried(kScreenshotHostAddress, g_data + start, kScreenshotChunkBytes);
                sent = true;
            }
        } else {
            sent = SendPieces(
                start, [&](uint32_t offset) { return reader.At(offset); }, alloc, free);
        }
    } else {
        return 1;
    }
    if (!sent) {
        // Without memory for the copy there is nothing to send: the host hears nothing back and the
        // picture is abandoned.
        FreeHeld(free);
        return 0;
    }
    host::os::Report("SCREENSHOT: Wrote chunk #%d.\n", int(code));
    MailRetried(code);
    host::os::Report("SCREENSHOT: Notify of write chunk #%d put in mailbox.\n", int(code));
    if (code == kScreenshotLastDisplayChunk || code == kScreenshotLastRgbChunk) {
        FreeHeld(free);
        return 0;
    }
    return 1;
}

void CheckMail(void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free) {
    uint32_t passes = 0;
    for (;;) {
        ++passes;
        bool more = true;
        uint32_t word = 0;
        if (g_mail_waiting && hio::ReadMailbox(&word)) {
            g_mail_waiting = 0;
            if (IsPing(word)) {
                MailRetried(word);
                host::os::Report("SCREENSHOT: Sent ping back.\n");
            } else if (IsDisplayChunk(word) || IsRgbChunk(word)) {
                g_received_signal = word;
                passes = 0;
                host::os::Report("SCREENSHOT: Grab screenshot request.\n");
                more = GrabChunk(word, displayBuffer, alloc, free) != 0;
            } else if (word == kScreenshotLowMemoryOn) {
                g_minimize_buffer = 1;
            } else if (word == kScreenshotLowMemoryOff) {
                g_minimize_buffer = 0;
            }
        }
        // One request per presented frame; in low-memory mode the frame is held while the host
        // pulls the picture, until its last chunk.
        if (!g_minimize_buffer || !more) return;
        if (passes >= g_timeoutPasses) {
            FreeHeld(free);
            return;
        }
        // The mailbox interrupt reaches the flag at poll points.
        host::os::PollInterrupts();
    }
}

void SCREENSHOTService(void* displayBuffer, uint32_t displayBytes, ScreenshotAlloc alloc,
                       ScreenshotFree free) {
    g_displayBytes = displayBuffer ? displayBytes : 0;
    if (!g_connected) {
        hio::EnumDevices(HostIOEnumCallback);
        if (g_usb_channel >= 0 && hio::Init(g_usb_channel, HostIOCallback)) {
            uint32_t stale = 0;
            hio::ReadMailbox(&stale);
            g_connected = 1;
            host::os::Report("SCREENSHOT: USB connected\n");
        }
        return;
    }
    if (g_mail_waiting) {
        host::gx::DrawDone();
        CheckMail(displayBuffer, alloc, free);
    }
}

void SCREENSHOTService(void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free) {
    SCREENSHOTService(displayBuffer, kScreenshotDisplayBytes, alloc, free);
}

namespace gcScreenshot {

void ResetForTests(ScreenshotFree free) {
    FreeHeld(free);
    g_connected = 0;
    g_usb_channel = -1;
    g_mail_waiting = 0;
    g_minimize_buffer = 0;
    g_received_signal = 0;
    g_timeoutPasses = kScreenshotTimeoutPasses;
    g_displayBytes = kScreenshotDisplayBytes;
}

uint32_t SetTimeoutPasses(uint32_t passes) {
    const uint32_t old = g_timeoutPasses;
    g_timeoutPasses = passes;
    return old;
}

bool IsConnected() {
    return g_connected != 0;
}

bool IsLowMemory() {
    return g_minimize_buffer != 0;
}

const void* HeldCopy() {
    return g_data;
}

uint32_t HeldCopyBytes() {
    return g_dataBytes;
}

} // namespace gcScreenshot

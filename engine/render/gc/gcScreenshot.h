// The screenshot service: a development host connected over host I/O pulls the current picture,
// as the raw display buffer or as RGB pixels, in 0x19000-byte chunks it asks for through the
// 32-bit mailbox. Without a host every call is one enumeration attempt and nothing else.
#pragma once

#include <cstdint>

using ScreenshotAlloc = void* (*)(uint32_t size);
using ScreenshotFree = void (*)(void* memory);

// Mailbox words from the host.
constexpr uint32_t kScreenshotFirstDisplayChunk = 1; // 1 to 6: display-buffer chunk (code - 1)
constexpr uint32_t kScreenshotLastDisplayChunk = 6;
constexpr uint32_t kScreenshotFirstRgbChunk = 11; // 11 to 19: RGB chunk (code - 11)
constexpr uint32_t kScreenshotLastRgbChunk = 19;
constexpr uint32_t kScreenshotFirstPing = 20; // 20 to 28: echoed back
constexpr uint32_t kScreenshotLastPing = 28;
constexpr uint32_t kScreenshotLowMemoryOn = 35;
constexpr uint32_t kScreenshotLowMemoryOff = 36;
// Where the chunks land in the host's shared memory, and their size.
constexpr uint32_t kScreenshotHostAddress = 0x500;
constexpr uint32_t kScreenshotChunkBytes = 0x19000;
constexpr uint32_t kScreenshotPieceBytes = 0x400;
constexpr uint32_t kScreenshotDisplayBytes = 0x96000; // 640 x 480 x 2
constexpr uint32_t kScreenshotRgbBytes = 0xE1000;     // 640 x 480 x 3
// Passes without a request after which the low-memory mode lets the frame go.
constexpr uint32_t kScreenshotTimeoutPasses = 150000000;

// Called by the video device before every display copy with the copy target (assumed to hold
// kScreenshotDisplayBytes).
void SCREENSHOTService(void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free);
// The same for a display buffer of displayBytes bytes: what lies beyond it is sent as zeros.
void SCREENSHOTService(void* displayBuffer, uint32_t displayBytes, ScreenshotAlloc alloc,
                       ScreenshotFree free);

// The mailbox handling: serves one request per call, or in low-memory mode every request until a
// last chunk or the time-out.
void CheckMail(void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free);
// Sends chunk `code`; 1 when more chunks of the picture follow, 0 after its last one.
int GrabChunk(uint32_t code, void* displayBuffer, ScreenshotAlloc alloc, ScreenshotFree free);
// Host device enumeration: keeps the channel.
bool HostIOEnumCallback(int32_t channel);
// Mailbox interrupt: marks mail waiting.
void HostIOCallback();

namespace gcScreenshot {
// Back to the power-on state (not connected, no copy held); a copy held is freed with `free`.
void ResetForTests(ScreenshotFree free);
// The low-memory time-out in passes (tests shorten it); returns the previous value.
uint32_t SetTimeoutPasses(uint32_t passes);
bool IsConnected();
bool IsLowMemory();
// The picture copy held between requests, and its size (0 when none).
const void* HeldCopy();
uint32_t HeldCopyBytes();
} // namespace gcScreenshot

// The console operating system as the game sees it: memory arena and heaps, the time base,
// interrupt masking and the callback dispatcher, debug output, fatal stop and reset.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace host::os {

// ---- Start-up -------------------------------------------------------------------------------
// Safe to call more than once and during static initialisation (before main has read options).
void Init();

// ---- Memory -----------------------------------------------------------------------------------
// Main memory the console reports (24 MiB retail; 48 MiB on a development unit).
uint32_t GetPhysicalMemSize();
uint32_t GetConsoleSimulatedMemSize();
// The host option that picks the simulated size; applied by main before the first allocation
// it can influence (the arena itself is made on first use with the current value).
void SetConsoleSimulatedMemSize(uint32_t bytes);

// The arena: the free range of main memory between the program's image and the top of memory.
void* GetArenaLo();
void* GetArenaHi();
void SetArenaLo(void* lo);
void SetArenaHi(void* hi);

using HeapHandle = int32_t;
constexpr HeapHandle kNoHeap = -1;

// Prepares heap bookkeeping for at most maxHeaps heaps over [lo, hi) and returns the new low
// bound of the arena (the bookkeeping's own memory is taken from the bottom). Destroys any heaps
// made before.
void* InitAlloc(void* lo, void* hi, int maxHeaps);
// Makes a heap whose capacity is hi - lo bytes. kNoHeap when no heap slot is left.
HeapHandle CreateHeap(void* lo, void* hi);
void DestroyHeap(HeapHandle heap);
// Returns the previous current heap.
HeapHandle SetCurrentHeap(HeapHandle heap);
HeapHandle GetCurrentHeap();
// A block of at least size bytes, 32-byte aligned; null when the heap cannot hold it. Each block
// is charged as the console heap charges it: its size rounded up to 32 bytes plus a 32-byte
// header, so a heap holds no more than the console's would. FreeToHeap ignores null and refuses
// (with a report) a block that is not a live block of that heap.
void* AllocFromHeap(HeapHandle heap, uint32_t size);
void FreeToHeap(HeapHandle heap, void* block);
// Bytes charged for the blocks handed out and not yet returned, and the heap's capacity.
uint32_t HeapUsedBytes(HeapHandle heap);
// The live heap block that holds address: its start and the bytes asked for it. False for memory
// no heap handed out (static data, the stack, the arena's own carving).
bool FindBlock(const void* address, const void** start, uint32_t* bytes);
uint32_t HeapCapacity(HeapHandle heap);

// Data cache maintenance: nothing to do on a coherent host, but the graphics and audio
// stand-ins listen so that they can drop copies of memory the game has rewritten.
void DCFlushRange(void* addr, uint32_t bytes);
void DCInvalidateRange(void* addr, uint32_t bytes);
void DCStoreRange(void* addr, uint32_t bytes);
enum class CacheOp : int32_t { Flush, Invalidate, Store };
using CacheListener = void (*)(void* context, CacheOp op, void* addr, uint32_t bytes);
void AddCacheListener(CacheListener listener, void* context);
void RemoveCacheListener(CacheListener listener, void* context);

// ---- Time -------------------------------------------------------------------------------------
// Bus clock in Hz; the time base ticks at a quarter of it.
constexpr uint32_t kBusClock = 162000000;
constexpr uint32_t kTimerClock = kBusClock / 4;
using Time = int64_t;
// The 64-bit time base. Deterministic mode (the power-on default): virtual time that moves only
// when AdvanceTime is called (one field per retrace wait, by the video stand-in). Real mode (a
// window, which switches to it when it opens): a monotonic host clock.
Time GetTime();
uint32_t GetTick();
void SetDeterministic(bool deterministic);
bool IsDeterministic();
void AdvanceTime(Time ticks);
// The calendar clock in seconds since 1970. In deterministic mode the calendar stands at 0 and
// moves with virtual time, so that what the game derives from the date (its random seed) repeats.
int64_t CalendarSeconds();
constexpr Time MillisecondsToTicks(int64_t ms) {
    return ms * (kTimerClock / 1000);
}
constexpr int64_t TicksToMilliseconds(Time t) {
    return t / (kTimerClock / 1000);
}

// ---- Interrupts -------------------------------------------------------------------------------
// Interrupt-level callbacks of the console are queued here by the stand-ins and run on the game
// thread, in posting order, with interrupts masked, only while the mask level is 0, at the
// host's poll points. Callbacks posted by a running callback run in the same poll.
using InterruptHandler = void (*)(void* context);
void PostInterrupt(InterruptHandler handler, void* context);
// Masking nests: DisableInterrupts adds a level, EnableInterrupts and RestoreInterrupts each take
// one back, so `bool e = DisableInterrupts(); ...; RestoreInterrupts(e);` pairs nest. Restoring
// "disabled" at level 0 masks (level 1). Each returns the previous state: true when interrupts
// were enabled (level 0). Coming back down to level 0 runs the pending callbacks.
bool DisableInterrupts();
bool EnableInterrupts();
bool RestoreInterrupts(bool enabled);
int InterruptMaskLevel();
// A poll point: runs the poll sources, then every pending callback when the mask level is 0.
// Every loop that spins on a flag set by a callback calls it.
void PollInterrupts();
// Stand-ins whose work completes at poll points (disc reads) register a source once; each
// PollInterrupts runs every source, in registration order, before the callbacks. Adding a
// source that is already registered does nothing.
using PollSource = void (*)();
void AddPollSource(PollSource source);

// ---- Diagnostics ------------------------------------------------------------------------------
// Debug output of the console: to stderr. Cold: it sits on the rare paths of many per-frame
// functions, and the compiler then keeps those paths out of the hot code.
[[gnu::cold]] void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VReport(const char* format, va_list args);
// The program's own progress lines (what it starts, which mission it loads and what that cost):
// printed as Report prints them, heard or not alike, but no fault, so not among ReportsMade.
[[gnu::cold]] void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fatal stop with the source file, line and message. The handler may not return; the default
// prints "<file>(<line>): <message>" to stderr and ends the process with status 1. Tests install
// a handler that unwinds (by throwing) to check that a stop happened.
using PanicHandler = void (*)(const char* file, int line, const char* message);
[[noreturn]] void Panic(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
PanicHandler SetPanicHandler(PanicHandler handler);

// ---- Leaving ----------------------------------------------------------------------------------
// The player asked the host to end the program (the window's close button, Escape). The game's
// loops read it where they would read the console's power button; nothing else ends them.
void RequestQuit();
bool QuitRequested();

// ---- Reset ------------------------------------------------------------------------------------
// The console's reset. A PC has no console menu to go back to, so every kind ends the process:
// stdio is flushed and the process exits with the reset code (its low 8 bits; the game passes
// 0), running the usual exit handlers.
enum class ResetKind : int32_t { Restart = 0, HotReset = 1, Shutdown = 2 };
[[noreturn]] void ResetSystem(ResetKind kind, uint32_t code, bool forceMenu);

// Restores the whole module to its power-on state (tests): frees every heap block and the arena,
// drops pending callbacks, poll sources and cache listeners.
void ResetForTests();

} // namespace host::os

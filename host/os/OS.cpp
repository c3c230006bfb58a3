// The console operating system on a PC: arena, heaps, time base, interrupt dispatcher, reports.
//
// All state lives in one struct made on first use and never destroyed, so the engine may call in
// during static initialisation and from static destructors at exit. Its default member values
// are the power-on state. Nothing on the heap path allocates through the global operator new: the
// engine routes that operator into these very heaps.
#include "host/os/OS.h"
#include "host/os/MemoryRegion.h"
#include "host/os/ReportsHeard.h"
#include "host/os/SanitizedHeap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace host::os {
namespace {

constexpr uint32_t kRetailMemSize = 24u << 20;
constexpr uint32_t kDevelopmentMemSize = 48u << 20;
constexpr uint32_t kAlign = 32;
// Bytes of bookkeeping InitAlloc takes per heap, and the header the console heap puts in front
// of every block; both only matter for how much fits.
constexpr uint32_t kHeapDescBytes = 16;
constexpr uint64_t kBlockHeaderBytes = 32;

constexpr uint64_t RoundUp(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}

// The C allocator, for all of this module's own containers (see the top of the file).
template <typename T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n) {
        if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
        std::fputs("OS: out of host memory for heap bookkeeping\n", stderr);
        std::_Exit(1);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    friend bool operator==(MallocAllocator, MallocAllocator) { return true; }
};

template <typename T>
using List = std::vector<T, MallocAllocator<T>>;

// Blocks of up to this many bytes are small: their starts are kept in a hash set, and a freed one
// waits for the next request of its 32-byte size class instead of going back to the C allocator.
// Objects made and dropped every frame (shots, explosions, sounds) are all small. Outside a
// sanitizer, small blocks and the arena are cut from the memory region (large pages) while it has
// room.
constexpr uint32_t kSmallBytes = 2048;
constexpr uint32_t kSmallClasses = kSmallBytes / kAlign;
#if defined(KEDO_SANITIZED_HEAP)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif

uint32_t SmallClass(uint32_t size) {
    return (std::max<uint32_t>(size, 1) + kAlign - 1) / kAlign;
}

// The live small blocks of a heap: their starts and the bytes asked for each, in an open-addressed
// table (linear probing, removal by shifting the run back, so no tombstones).
class SmallBlocks {
public:
    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;
    SmallBlocks(SmallBlocks&& other) noexcept
        : slots_(std::exchange(other.slots_, nullptr)), mask_(std::exchange(other.mask_, 0)),
          count_(std::exchange(other.count_, 0)) {}
    SmallBlocks& operator=(SmallBlocks&& other) noexcept {
        if (this != &other) {
            std::free(slots_);
            slots_ = std::exchange(other.slots_, nullptr);
            mask_ = std::exchange(other.mask_, 0);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    ~SmallBlocks() { std::free(slots_); }

    void Add(void* block, uint32_t size) {
        if ((count_ + 1) * 2 > mask_ + 1) Grow();
        size_t i = Home(block);
        while (slots_[i].block) i = (i + 1) & mask_;
        slots_[i] = {block, size};
        ++count_;
    }
    // The bytes asked for a live block starting at block, or 0 when there is none.
    uint32_t Find(const void* block) const {
        if (!count_) return 0;
        for (size_t i = Home(block);; i = (i + 1) & mask_) {
            if (slots_[i].block == block) return slots_[i].size;
            if (!slots_[i].block) return 0;
        }
    }
    // Removes a live block and returns the bytes asked for it; 0 when it is not live.
    uint32_t Remove(const void* block) {
        if (!count_) return 0;
        size_t i = Home(block);
        while (slots_[i].block != block) {
            if (!slots_[i].block) return 0;
            i = (i + 1) & mask_;
        }
        const uint32_t size = slots_[i].size;
        // Entries further along the run move into the hole when their home does not lie
        // (cyclically) after it, so every entry stays reachable from its home.
        for (size_t j = (i + 1) & mask_; slots_[j].block; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].block);
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --count_;
        return size;
    }
    template <typename F>
    void ForEach(F&& f) const {
        for (size_t i = 0; count_ && i <= mask_; ++i)
            if (slots_[i].block) f(slots_[i].block, slots_[i].size);
    }
    bool Empty() const { return count_ == 0; }
    void Clear() {
        std::free(std::exchange(slots_, nullptr));
        mask_ = 0;
        count_ = 0;
    }

private:
    struct Slot {
        void* block;
        uint32_t size;
    };
    size_t Home(const void* block) const {
        // Blocks are 32-byte aligned: the low bits say nothing.
        return size_t((reinterpret_cast<uintptr_t>(block) >> 5) * 0x9E3779B97F4A7C15ull >> 32) & mask_;
    }
    void Grow() {
        const size_t capacity = slots_ ? (mask_ + 1) * 2 : 256;
        Slot* old = slots_;
        const size_t oldCapacity = old ? mask_ + 1 : 0;
        slots_ = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (!slots_) {
            std::fputs("OS: out of host memory for heap bookkeeping\n", stderr);
            std::_Exit(1);
        }
        mask_ = capacity - 1;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (!old[i].block) continue;
            size_t j = Home(old[i].block);
            while (slots_[j].block) j = (j + 1) & mask_;
            slots_[j] = old[i];
        }
        std::free(old);
    }

    Slot* slots_ = nullptr;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// A heap only accounts: its blocks are not pieces of the arena (small ones come from the memory
// region, the rest from the C allocator; under a sanitizer every one is a separate host allocation,
// so that AddressSanitizer sees an overrun of any single block). Every live block is recorded,
// which lets DestroyHeap free them and keeps the engine's never-freed permanent blocks reachable
// (they are not leaks).
struct Heap {
    bool live = false;
    uint64_t capacity = 0;
    uint64_t used = 0;
    SmallBlocks small;
    // The larger blocks and the bytes asked for each, ordered by address, so that the block
    // holding any address can be found.
    std::map<void*, uint32_t, std::less<void*>, MallocAllocator<std::pair<void* const, uint32_t>>> large;
};

// What the heap's capacity pays for a block: its size rounded up to 32 bytes, plus the header.
uint64_t Charge(uint32_t size) {
    return RoundUp(std::max<uint64_t>(size, 1), kAlign) + kBlockHeaderBytes;
}

struct Pending {
    InterruptHandler handler;
    void* context;
};

struct CacheHook {
    CacheListener listener;
    void* context;
};

struct State {
    uint32_t simulatedMemSize = kRetailMemSize;
    uint8_t* arena = nullptr; // made on first use, simulatedMemSize bytes
    bool arenaInRegion = false;
    uint32_t arenaSize = 0;
    void* arenaLo = nullptr;
    void* arenaHi = nullptr;

    bool allocReady = false;
    List<Heap> heaps;
    HeapHandle currentHeap = kNoHeap;
    // Freed small blocks by size class, linked through their first word; any heap may take them.
    void* recycled[kSmallClasses + 1] = {};

    List<CacheHook> cacheHooks;

    // Virtual time until something that shows pictures to a person (a window) asks for the
    // wall clock: headless runs, tests, benchmarks and fuzz targets never sleep.
    bool deterministic = true;
    bool clockStarted = false;
    std::chrono::steady_clock::time_point epoch{};
    Time realOffset = 0; // added to the host clock so time never runs backwards across modes
    Time virtualTime = 0;

    int maskLevel = 0;
    bool dispatching = false;
    std::deque<Pending, MallocAllocator<Pending>> pending;
    List<PollSource> pollSources;

    PanicHandler panicHandler = nullptr;
};

State& S() {
    // In static storage rather than from operator new, which may lead back here.
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* state = new (storage) State();
    return *state;
}

// Puts a freed small block of `size` bytes first on its class's list, linked through its first word.
void Recycle(void* block, uint32_t size) {
    void*& head = S().recycled[SmallClass(size)];
    std::memcpy(block, &head, sizeof head);
    head = block;
}

// A small block no heap holds any more: recycled when it came from the region, which never takes
// memory back.
void ReleaseSmall(void* block, uint32_t size) {
    if (region::Holds(block))
        Recycle(block, size);
    else
        std::free(block);
}

void FreeBlocks(Heap& heap) {
    heap.small.ForEach(ReleaseSmall);
    heap.small.Clear();
    for (auto& [block, bytes] : heap.large) std::free(block);
    heap.large.clear();
    heap.used = 0;
}

void FreeRecycled(State& s) {
    for (void*& head : s.recycled) {
        while (void* block = head) {
            std::memcpy(&head, block, sizeof head);
            if (!region::Holds(block)) std::free(block);
        }
    }
}

void FreeAllHeaps(State& s) {
    for (Heap& heap : s.heaps) FreeBlocks(heap);
    s.heaps.clear();
}

void EnsureArena(State& s) {
    if (s.arena) return;
    // Under a sanitizer the arena stays a host allocation of its own, whose ends it watches.
    void* mem = kRecycle ? region::Take(s.simulatedMemSize, region::kLargePage) : nullptr;
    s.arenaInRegion = mem != nullptr;
    if (!mem && posix_memalign(&mem, kAlign, s.simulatedMemSize) != 0) {
        std::fprintf(stderr, "OS: cannot reserve %u bytes of main memory\n", s.simulatedMemSize);
        std::fflush(stderr);
        std::_Exit(1);
    }
    s.arena = static_cast<uint8_t*>(mem);
    s.arenaSize = s.simulatedMemSize;
    s.arenaLo = s.arena;
    s.arenaHi = s.arena + s.arenaSize;
}

Heap* FindHeap(HeapHandle handle) {
    State& s = S();
    if (handle < 0 || static_cast<size_t>(handle) >= s.heaps.size()) return nullptr;
    Heap& heap = s.heaps[static_cast<size_t>(handle)];
    return heap.live ? &heap : nullptr;
}

Time HostTicks(State& s) {
    auto now = std::chrono::steady_clock::now();
    if (!s.clockStarted) {
        s.clockStarted = true;
        s.epoch = now;
    }
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - s.epoch).count();
    // ticks = ns * kTimerClock / 1e9, split so the product cannot overflow.
    constexpr int64_t kNs = 1000000000;
    return ns / kNs * kTimerClock + ns % kNs * kTimerClock / kNs;
}

void NotifyCache(CacheOp op, void* addr, uint32_t bytes) {
    // A copy: a listener may add or remove listeners.
    List<CacheHook> hooks = S().cacheHooks;
    for (const CacheHook& h : hooks) h.listener(h.context, op, addr, bytes);
}

// Runs queued callbacks at level 0. A callback runs masked (level 1) and the level is put back
// afterwards, as returning from an interrupt restores the mask whatever the handler did.
void Dispatch() {
    State& s = S();
    if (s.maskLevel != 0 || s.dispatching) return;
    s.dispatching = true;
    while (!s.pending.empty()) {
        Pending p = s.pending.front();
        s.pending.pop_front();
        s.maskLevel = 1;
        p.handler(p.context);
        s.maskLevel = 0;
    }
    s.dispatching = false;
}

[[noreturn]] void DefaultPanic(const char* file, int line, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s(%d): %s\n", file ? file : "?", line, message);
    std::fflush(stderr);
    // The game's state is broken: stop without running its static destructors.
    std::_Exit(1);
}

} // namespace

void Init() {
    S();
}

// ---- Memory -------------------------------------------------------------------------------------

uint32_t GetPhysicalMemSize() {
    return S().simulatedMemSize;
}
uint32_t GetConsoleSimulatedMemSize() {
    return S().simulatedMemSize;
}

void SetConsoleSimulatedMemSize(uint32_t bytes) {
    State& s = S();
    if (bytes != kRetailMemSize && bytes != kDevelopmentMemSize) {
        Report("OS: memory size %u is neither 24 nor 48 MiB; kept %u\n", bytes, s.simulatedMemSize);
        return;
    }
    if (s.arena && bytes != s.arenaSize) {
        Report("OS: main memory is already in use; its size stays %u\n", s.arenaSize);
        return;
    }
    s.simulatedMemSize = bytes;
}

void* GetArenaLo() {
    State& s = S();
    EnsureArena(s);
    return s.arenaLo;
}

void* GetArenaHi() {
    State& s = S();
    EnsureArena(s);
    return s.arenaHi;
}

void SetArenaLo(void* lo) {
    State& s = S();
    EnsureArena(s);
    s.arenaLo = lo;
}

void SetArenaHi(void* hi) {
    State& s = S();
    EnsureArena(s);
    s.arenaHi = hi;
}

void* InitAlloc(void* lo, void* hi, int maxHeaps) {
    State& s = S();
    uintptr_t begin = reinterpret_cast<uintptr_t>(lo);
    uintptr_t end = reinterpret_cast<uintptr_t>(hi);
    uint64_t desc = RoundUp(static_cast<uint64_t>(std::max(maxHeaps, 0)) * kHeapDescBytes, kAlign);
    uintptr_t newLo = static_cast<uintptr_t>(RoundUp(begin + desc, kAlign));
    if (maxHeaps <= 0 || begin >= end || newLo > end) {
        Panic(__FILE__, __LINE__, "InitAlloc: no room for %d heaps in [%p, %p)", maxHeaps, lo, hi);
    }
    FreeAllHeaps(s);
    s.heaps.resize(static_cast<size_t>(maxHeaps));
    s.allocReady = true;
    s.currentHeap = kNoHeap;
    return reinterpret_cast<void*>(newLo);
}

HeapHandle CreateHeap(void* lo, void* hi) {
    State& s = S();
    if (!s.allocReady) {
        Report("OS: CreateHeap before InitAlloc\n");
        return kNoHeap;
    }
    uintptr_t begin = reinterpret_cast<uintptr_t>(lo);
    uintptr_t end = reinterpret_cast<uintptr_t>(hi);
    if (begin >= end) {
        Report("OS: CreateHeap of an empty range [%p, %p)\n", lo, hi);
        return kNoHeap;
    }
    for (size_t i = 0; i < s.heaps.size(); ++i) {
        Heap& heap = s.heaps[i];
        if (heap.live) continue;
        heap = Heap{};
        heap.live = true;
        heap.capacity = end - begin;
        return static_cast<HeapHandle>(i);
    }
    return kNoHeap;
}

void DestroyHeap(HeapHandle handle) {
    Heap* heap = FindHeap(handle);
    if (!heap) {
        Report("OS: DestroyHeap of unknown heap %d\n", handle);
        return;
    }
    FreeBlocks(*heap);
    heap->live = false;
    if (S().currentHeap == handle) S().currentHeap = kNoHeap;
}

HeapHandle SetCurrentHeap(HeapHandle heap) {
    return std::exchange(S().currentHeap, heap);
}

HeapHandle GetCurrentHeap() {
    return S().currentHeap;
}

void* AllocFromHeap(HeapHandle handle, uint32_t size) {
    Heap* heap = FindHeap(handle);
    if (!heap) {
        Report("OS: AllocFromHeap from unknown heap %d\n", handle);
        return nullptr;
    }
    const uint64_t charge = Charge(size);
    if (charge > heap->capacity - heap->used) return nullptr;
    size = std::max<uint32_t>(size, 1);
    void* block = nullptr;
    if (size <= kSmallBytes) {
        const uint32_t sizeClass = SmallClass(size);
        void*& head = S().recycled[sizeClass];
        if (kRecycle && head) {
            block = head;
            std::memcpy(&head, block, sizeof head);
        } else {
            // A block that may be recycled holds its whole class; under a sanitizer the exact
            // size, so that a write into the rounding is caught.
            const size_t bytes = kRecycle ? size_t(sizeClass) * kAlign : size;
            if (kRecycle) block = region::Take(bytes, kAlign);
            if (!block && posix_memalign(&block, kAlign, bytes) != 0) return nullptr;
        }
        heap->small.Add(block, size);
    } else {
        if (posix_memalign(&block, kAlign, size) != 0) return nullptr;
        heap->large.emplace(block, size);
    }
    heap->used += charge;
    return block;
}

void FreeToHeap(HeapHandle handle, void* block) {
    if (!block) return;
    Heap* heap = FindHeap(handle);
    if (!heap) {
        Report("OS: FreeToHeap of %p to unknown heap %d\n", block, handle);
        return;
    }
    if (const uint32_t size = heap->small.Remove(block)) {
        heap->used -= Charge(size);
        if (kRecycle)
            Recycle(block, size);
        else
            std::free(block);
        return;
    }
    auto it = heap->large.find(block);
    if (it == heap->large.end()) {
        Report("OS: FreeToHeap of %p, not a live block of heap %d\n", block, handle);
        return;
    }
    heap->used -= Charge(it->second);
    heap->large.erase(it);
    std::free(block);
}

bool FindBlock(const void* address, const void** start, uint32_t* bytes) {
    auto* p = static_cast<void*>(const_cast<void*>(address));
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (Heap& heap : S().heaps) {
        if (!heap.live) continue;
        if (!heap.large.empty()) {
            auto it = heap.large.upper_bound(p);
            if (it != heap.large.begin()) {
                --it;
                if (at - reinterpret_cast<uintptr_t>(it->first) < it->second) {
                    if (start) *start = it->first;
                    if (bytes) *bytes = it->second;
                    return true;
                }
            }
        }
        // A small block holding the address starts at one of the aligned addresses less than
        // kSmallBytes below it; blocks do not overlap, so the first found is the only one.
        if (heap.small.Empty()) continue;
        for (uintptr_t base = at & ~uintptr_t(kAlign - 1); at - base < kSmallBytes && base; base -= kAlign) {
            const uint32_t size = heap.small.Find(reinterpret_cast<void*>(base));
            if (!size) continue;
            if (at - base >= size) break;
            if (start) *start = reinterpret_cast<void*>(base);
            if (bytes) *bytes = size;
            return true;
        }
    }
    return false;
}

uint32_t HeapUsedBytes(HeapHandle handle) {
    Heap* heap = FindHeap(handle);
    return heap ? static_cast<uint32_t>(heap->used) : 0;
}

uint32_t HeapCapacity(HeapHandle handle) {
    Heap* heap = FindHeap(handle);
    return heap ? static_cast<uint32_t>(heap->capacity) : 0;
}

void DCFlushRange(void* addr, uint32_t bytes) {
    NotifyCache(CacheOp::Flush, addr, bytes);
}
void DCInvalidateRange(void* addr, uint32_t bytes) {
    NotifyCache(CacheOp::Invalidate, addr, bytes);
}
void DCStoreRange(void* addr, uint32_t bytes) {
    NotifyCache(CacheOp::Store, addr, bytes);
}

void AddCacheListener(CacheListener listener, void* context) {
    S().cacheHooks.push_back({listener, context});
}

void RemoveCacheListener(CacheListener listener, void* context) {
    auto& hooks = S().cacheHooks;
    std::erase_if(hooks, [&](const CacheHook& h) { return h.listener == listener && h.context == context; });
}

// ---- Time ---------------------------------------------------------------------------------------

Time GetTime() {
    State& s = S();
    if (s.deterministic) return s.virtualTime;
    return HostTicks(s) + s.realOffset;
}

uint32_t GetTick() {
    return static_cast<uint32_t>(GetTime());
}

void SetDeterministic(bool deterministic) {
    State& s = S();
    if (deterministic == s.deterministic) return;
    if (deterministic) {
        // Virtual time carries on from the last reading (0 when nobody has read the clock yet,
        // which is what makes a headless run repeat).
        s.virtualTime = s.clockStarted ? HostTicks(s) + s.realOffset : 0;
    } else {
        s.realOffset = s.virtualTime - HostTicks(s);
    }
    s.deterministic = deterministic;
}

bool IsDeterministic() {
    return S().deterministic;
}

int64_t CalendarSeconds() {
    State& s = S();
    if (s.deterministic) return s.virtualTime / kTimerClock;
    return int64_t(std::time(nullptr));
}

void AdvanceTime(Time ticks) {
    State& s = S();
    if (s.deterministic && ticks > 0) s.virtualTime += ticks;
}

// ---- Interrupts ---------------------------------------------------------------------------------

void PostInterrupt(InterruptHandler handler, void* context) {
    if (!handler) return;
    S().pending.push_back({handler, context});
}

bool DisableInterrupts() {
    State& s = S();
    return s.maskLevel++ == 0;
}

bool EnableInterrupts() {
    State& s = S();
    bool wasEnabled = s.maskLevel == 0;
    if (s.maskLevel > 0 && --s.maskLevel == 0) Dispatch();
    return wasEnabled;
}

bool RestoreInterrupts(bool enabled) {
    State& s = S();
    bool wasEnabled = s.maskLevel == 0;
    if (s.maskLevel == 0) {
        if (!enabled) s.maskLevel = 1;
        return wasEnabled;
    }
    if (--s.maskLevel == 0) Dispatch();
    return wasEnabled;
}

int InterruptMaskLevel() {
    return S().maskLevel;
}

void PollInterrupts() {
    State& s = S();
    // The sources there were when the poll began, by index: a source may register another (it
    // runs from the next poll on), which may move the list. Every retrace, audio frame and status
    // query polls, so no copy of the list is made.
    const std::size_t count = s.pollSources.size();
    for (std::size_t i = 0; i < count; ++i) s.pollSources[i]();
    Dispatch();
}

void AddPollSource(PollSource source) {
    auto& sources = S().pollSources;
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end()) {
        sources.push_back(source);
    }
}

// ---- Diagnostics --------------------------------------------------------------------------------

void Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VReport(format, args);
    va_end(args);
}

namespace {
bool g_reportsHeard = true;
unsigned long g_reportsMade = 0;
char g_firstReport[256] = "";
} // namespace

void VReport(const char* format, va_list args) {
    if (g_reportsMade++ == 0) {
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(g_firstReport, sizeof g_firstReport, format, copy);
        va_end(copy);
    }
    if (g_reportsHeard) std::vfprintf(stderr, format, args);
}

void Note(const char* format, ...) {
    if (!g_reportsHeard) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

unsigned long ReportsMade() {
    return g_reportsMade;
}

const char* FirstReport() {
    return g_firstReport;
}

void SetReportsHeard(bool heard) {
    g_reportsHeard = heard;
}

bool ReportsHeard() {
    return g_reportsHeard;
}

void Panic(const char* file, int line, const char* format, ...) {
    // No allocation: the stop may be for want of memory. Longer messages are cut.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (PanicHandler handler = S().panicHandler) handler(file, line, message);
    // The default, and the fallback when a handler returns.
    DefaultPanic(file, line, message);
}

PanicHandler SetPanicHandler(PanicHandler handler) {
    return std::exchange(S().panicHandler, handler);
}

// ---- Reset --------------------------------------------------------------------------------------

namespace {
bool g_quitRequested = false;
}

void RequestQuit() {
    g_quitRequested = true;
}

bool QuitRequested() {
    return g_quitRequested;
}

void ResetSystem(ResetKind kind, uint32_t code, bool forceMenu) {
    static const char* const kKinds[] = {"restart", "hot reset", "shutdown"};
    int k = static_cast<int>(kind);
    Report("OS: %s%s requested (code %u); ending the run\n", k >= 0 && k <= 2 ? kKinds[k] : "reset",
           forceMenu ? " to the menu" : "", code);
    std::fflush(nullptr);
    std::exit(static_cast<int>(code & 0xFF));
}

void ResetForTests() {
    State& s = S();
    FreeAllHeaps(s);
    FreeRecycled(s);
    if (!s.arenaInRegion) std::free(s.arena);
    // Nothing cut from the region is held any more.
    region::Reset();
    s = State{};
    g_quitRequested = false;
}

} // namespace host::os

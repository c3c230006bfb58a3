// The texture pager. Textures are tracked in a fixed table of entries and their auxiliary-RAM copies
// in a fixed table of slots, both kept on doubly linked lists by index. Blocks of each size class are
// recycled through free lists threaded through the blocks themselves, so paging allocates nothing per
// frame. Transfers complete at interrupt level, where the callback only sets a slot's done word; the
// main thread finishes them in completion passes.
#include "engine/render/gc/gcVTM.h"

#include <strings.h>

#include <cstring>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/memory/ARAM_Allocater.h"
#include "engine/memory/ARAM_Queue.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GX.h"
#include "host/os/OS.h"

namespace gx = host::gx;

namespace {

// Matches the GX number for the 4-bit-per-texel compressed format. No image in another format is
// given an entry.
constexpr uint32_t kFormatCMPR = 14;

// An entry needs at most two slots, one for its colour image and one for its alpha, hence twice as
// many slots as entries. Running out of either panics.
constexpr int kEntries = 200;
constexpr int kSlots = 400;
// Bytes of the levels from 64 x 64 down, which stay resident when a texture is paged out.
constexpr uint32_t kTailBytes = 0xB00;
// Width and height a surface reports while paged out. The 64, 32 and 16 levels take 2048, 512 and
// 128 bytes, and the four smaller ones a whole 32-byte tile each: 2816, or 0xB00.
constexpr uint32_t kTailSize = 64;
// Page-outs move this much per transfer.
constexpr uint32_t kChunkBytes = 4096;
// A paged-out texture drawn within this many stamps comes back; a victim must be this much older.
constexpr uint32_t kRecentStamps = 15;

// Entry flags.
constexpr uint32_t kPagedOut = 1;
// Reads together with kPagedOut. Alone it means a page-out is running and the full image is still
// in place; with kPagedOut it means a page-in is running and the tail is still what gets drawn.
// Neither bit means resident and idle.
constexpr uint32_t kInTransfer = 4;
constexpr uint32_t kHasAlpha = 8;
// An entry with neither class bit belongs to class 3, so the flags must be set when the entry is
// taken and not cleared while it holds blocks.
constexpr uint32_t kClass1 = 0x20;
constexpr uint32_t kClass2 = 0x40;

// A class size is the levels above 64 x 64 plus the tail. For class 1 that is 32768 + 8192 =
// 0xA000 for the 256 and 128 levels, plus 0xB00, giving 0xAB00. The cap limits blocks in use only;
// blocks waiting on the free list are counted in `free`.
struct BlockClass {
    uint32_t bytes;
    int cap;
    int used;
    int free;
    void* freeList; // each free block's first word points at the next
};

// Index 0 is unused so that classes go by their numbers.
BlockClass sClasses[5] = {
    {0, 0, 0, 0, nullptr},       {0xAB00, 30, 0, 0, nullptr},      {0x2AB00, 1, 0, 0, nullptr},
    {0x2B00, 20, 0, 0, nullptr}, {kTailBytes, 151, 0, 0, nullptr},
};

// One paged texture. Links are table indexes, with -1 ending a list, and an entry is on exactly
// one of vtFree and vtUsed between operations.
struct VTEntry {
    int32_t next;
    int32_t previous;
    // Must point back and forth: the surface's Entry() has to be this entry, or the next
    // completion pass panics.
    gcSurface* surface;
    // The full size, kept here because the surface's own width and height are overwritten with 64
    // while it is paged out.
    uint32_t width;
    uint32_t height;
    // Value of seqNo when the texture was last drawn, loaded or paged in. Victims and page-in
    // candidates are both ranked by it.
    uint32_t lastUse;
    uint32_t flags;
    // Both slots are -1 while the texture is resident and idle; they are held from the start of a
    // page-out until the following page-in finishes.
    int32_t colorSlot;
    int32_t alphaSlot;
    // Stamp of the last completion pass that reached this entry, used to notice a list that loops.
    uint32_t visit;
};

// One piece of auxiliary RAM. Address and size outlive a release, so a recycled slot needs no new
// allocation.
struct VTASlot {
    int32_t next;
    int32_t previous;
    uint32_t address;
    uint32_t size;
    // Written by the callback at interrupt level and polled by the main thread, so the compiler
    // must not cache it.
    volatile uint32_t done;
    // The block a page-in reads into. It becomes the surface's image only once the transfer is
    // finished.
    uint8_t* destination;
    // Bytes a page-out has still to post. Zero with `done` set means the whole upper part has been
    // copied.
    uint32_t remaining;
};

VTEntry vtTable[kEntries];
VTASlot vtaTable[kSlots];

int32_t vtFree = -1;
int32_t vtUsed = -1;
// Slots here own no auxiliary RAM yet. The three lists below hold released slots by size class,
// which do; a slot that has been given RAM does not come back here until a reset.
int32_t vtaFree = -1;
int32_t vtaFree1 = -1;
int32_t vtaFree2 = -1;
int32_t vtaFree3 = -1;
int32_t vtaUsed = -1;

// Zero until the first reset, which keeps the whole pager off. Afterwards each completion pass
// advances it, so it counts passes rather than drawn frames: loads and waits move it too.
uint32_t seqNo = 0;
// Entry of the texture being loaded, or -1. It is shielded from paging because its blocks are
// still being set up and filled. There is only one, so loads must run one after another.
int32_t loadIndex = -1;
int pagingIn = 0;
int pagingOut = 0;
// Textures whose image moved since the last texture cache invalidation.
int paged = 0;
// Bytes in slots on vtaUsed. Released slots keep their memory but are not counted.
uint32_t aramUsed = 0;
bool dumpInfo = false;

// Base names that stay resident whatever their size and format. IsBadTexture compares them without
// regard to case.
const char* const badTextures[] = {
    "zoomPieces.gct",
    "galaxy.gct",
    "galaxya.gct",
    "galaxyb.gct",
    "objectiveCorner.gct",
    "objectiveArrow.gct",
    "targetCorner.gct",
    "targetArrow.gct",
    "reticule.gct",
    "targeted.gct",
    "planet_2.gct",
    "wipe_ring.gct",
    "yov_tank_fighter_1.gct",
    "yov_tank_fighter_2.gct",
    "yov_tank_fighter_3.gct",
    "yov_tank_fighter_4.gct",
    "sky_21b.gct",
    "tvx_sky_3.gct",
    "yov_inf_grellan_1.gct",
    "yov_inf_grellan_2.gct",
    "yov_inf_grellan_3.gct",
    "yov_inf_grellan_4.gct",
    "bridge_18.gct",
    "commandbridge0000.gct",
    "commandbridge0001.gct",
    "commandbridge0002.gct",
};

// ---- Lists --------------------------------------------------------------------------------------

template <typename T>
void Push(T* table, int32_t& head, int32_t index) {
    // The index must not be on a list already: its old links are overwritten, which would leave
    // the neighbours pointing at it.
    table[index].previous = -1;
    table[index].next = head;
    if (head >= 0) table[head].previous = index;
    head = index;
}

// `head` must be the head of the list the entry is on. For a first entry the head itself is
// rewritten, so passing another list's head would corrupt both.
template <typename T>
void Unlink(T* table, int32_t& head, int32_t index) {
    T& e = table[index];
    if (e.previous >= 0)
        table[e.previous].next = e.next;
    else
        head = e.next;
    if (e.next >= 0) table[e.next].previous = e.previous;
    e.next = e.previous = -1;
}

template <typename T>
int32_t Pop(T* table, int32_t& head) {
    const int32_t index = head;
    // An empty list has head -1, which is returned unchanged as the failure value.
    if (index >= 0) Unlink(table, head, index);
    return index;
}

int32_t IndexOf(const VTEntry* e) {
    return int32_t(e - vtTable);
}

// ---- Blocks -------------------------------------------------------------------------------------

int ClassOfSize(uint32_t bytes) {
    // Only an exact byte count matches; 0 tells the caller that no class fits.
    for (int c = 1; c <= 4; ++c)
        if (sClasses[c].bytes == bytes) return c;
    return 0;
}

int ClassOf(const VTEntry& e) {
    return (e.flags & kClass1) ? 1 : (e.flags & kClass2) ? 2 : 3;
}

// Leaves `used` alone, so it also suits new blocks that were never handed out, as in gcVTMReset.
// The block's first word is overwritten by the link: anything needed from it must be copied out
// first.
void PushFree(int c, void* block) {
    std::memcpy(block, &sClasses[c].freeList, sizeof(void*));
    sClasses[c].freeList = block;
    ++sClasses[c].free;
}

// A block of the class while fewer than its cap are in use; null when the class is full or the heap
// has no room.
uint8_t* TakeBlock(int c) {
    BlockClass& k = sClasses[c];
    // The cap is tested before the free list, so a full class yields null even when free blocks
    // are waiting.
    if (k.used >= k.cap) return nullptr;
    void* block = k.freeList;
    if (block) {
        std::memcpy(&k.freeList, block, sizeof(void*));
        --k.free;
    } else {
        // Classes grow on demand up to their cap. Such a block later joins the free list and is
        // not returned to the heap before gcVTMCleanUp.
        block = KedoMalloc(k.bytes);
        if (!block) return nullptr;
    }
    ++k.used;
    return static_cast<uint8_t*>(block);
}

void GiveBlock(int c, void* block) {
    // Null is accepted so that callers can hand over an absent alpha image without a test.
    if (!block) return;
    --sClasses[c].used;
    PushFree(c, block);
}

// ---- Sizes --------------------------------------------------------------------------------------

uint32_t ImageSize(uint32_t width, uint32_t height, uint32_t format, bool mipMapped) {
    return gcSurface::ImageBytes(width, height, format, mipMapped, 100);
}

// Bytes a plain image gets: the compressed rule counts half a byte per texel, which for narrow levels
// is less than the whole tiles the graphics processor reads.
uint32_t PlainBytes(uint32_t size, uint32_t width, uint32_t height, uint32_t format, bool mipMapped) {
    const uint32_t tiles =
        gx::GetTexBufferSize(uint16_t(width), uint16_t(height), gx::TexFormat(format), mipMapped, 100);
    // For example, a 4 x 4 compressed level is 8 bytes at half a byte per texel but occupies a
    // 32-byte tile.
    return tiles > size ? tiles : size;
}

bool IsBadTexture(const char* name) {
    if (!name) return false;
    // Either kind of slash ends a directory, so "ui\Galaxy.gct" is compared as "Galaxy.gct" and
    // matches "galaxy.gct".
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    for (const char* bad : badTextures)
        if (strcasecmp(base, bad) == 0) return true;
    return false;
}

// ---- Auxiliary RAM ------------------------------------------------------------------------------

ARAM_Allocater* GetARAMAllocator() {
    // Set up on first use, so a game that never pages out does not touch the allocator from here.
    if (!ARAM_Allocater::sShared) {
        if (ARAM_Allocater::sFreeSpace == 0) ARAM_Allocater::Init();
        ARAM_Allocater::sShared = new ARAM_Allocater;
    }
    if (ARAM_Queue::nextOwner == 0) ARAM_Queue::Init();
    return ARAM_Allocater::sShared;
}

// The info pointer is the slot index itself, not an address, so a null pointer is simply slot 0.
ARAM_QueueCallbackInfo DoneCB(void* info) {
    vtaTable[reinterpret_cast<intptr_t>(info)].done = 1;
    return ARAM_KEEP_SOURCE;
}

int32_t* SlotList(uint32_t bytes) {
    // Slots hold only the levels above the tail, so the tail is added back to find the class:
    // 0xA000 + 0xB00 = 0xAB00, class 1.
    switch (ClassOfSize(bytes + kTailBytes)) {
    case 1:
        return &vtaFree1;
    case 2:
        return &vtaFree2;
    default:
        return &vtaFree3;
    }
}

// A slot holding `bytes` of auxiliary RAM, on vtaUsed; -1 when auxiliary RAM has no room.
int32_t TakeSlot(uint32_t bytes) {
    // A recycled slot of the same class already has an address and the right size, so only a slot
    // from vtaFree goes to the allocator.
    int32_t slot = Pop(vtaTable, *SlotList(bytes));
    if (slot < 0) {
        slot = Pop(vtaTable, vtaFree);
        if (slot < 0) host::os::Panic("gcVTM", __LINE__, "no more vta entries");
        ARAM_Allocater* allocator = GetARAMAllocator();
        const uint32_t address = allocator->Allocate(bytes);
        if (address == 0) {
            // The slot still owns nothing, so it returns to vtaFree and not to a size list, where
            // it would be taken for one with memory.
            Push(vtaTable, vtaFree, slot);
            host::os::Report("VTM: no auxiliary RAM for %u bytes\n", unsigned(bytes));
            return -1;
        }
        vtaTable[slot].address = address;
        vtaTable[slot].size = bytes;
    }
    Push(vtaTable, vtaUsed, slot);
    aramUsed += bytes;
    return slot;
}

void ReleaseSlot(int32_t slot) {
    // -1 is accepted, which lets callers release the alpha slot of a texture that has none.
    if (slot < 0) return;
    Unlink(vtaTable, vtaUsed, slot);
    aramUsed -= vtaTable[slot].size;
    vtaTable[slot].destination = nullptr;
    vtaTable[slot].remaining = 0;
    // Filed by its size, with address and size left intact for the next TakeSlot of the class.
    Push(vtaTable, *SlotList(vtaTable[slot].size), slot);
}

// Posts the next piece of a page-out. For a class 1 image of 0xA000 bytes the first call sends
// offset 0 and leaves 0x9000, the second sends offset 0x1000, and the tenth leaves 0.
void PostChunk(int32_t slot, const uint8_t* image) {
    VTASlot& s = vtaTable[slot];
    const uint32_t chunk = s.remaining < kChunkBytes ? s.remaining : kChunkBytes;
    // Must be taken before `remaining` is reduced, or the first chunk would be skipped.
    const uint32_t offset = s.size - s.remaining;
    s.remaining -= chunk;
    // Cleared before posting: the callback may run as soon as the request is queued, and clearing
    // afterwards could wipe out its completion.
    s.done = 0;
    ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(image + offset), s.address + offset, chunk,
                            ARAM_PRIORITY_LOW, DoneCB, reinterpret_cast<void*>(intptr_t(slot)));
}

// Both images must be done, because FinishPageOut and FinishPageIn handle colour and alpha
// together.
bool SlotsDone(const VTEntry& e) {
    if (e.colorSlot >= 0 && !vtaTable[e.colorSlot].done) return false;
    if ((e.flags & kHasAlpha) && e.alphaSlot >= 0 && !vtaTable[e.alphaSlot].done) return false;
    return true;
}

// ---- Paging -------------------------------------------------------------------------------------

// Returns false (nothing started) when auxiliary RAM has no room.
bool PageOut(VTEntry& e) {
    // Only a resident, idle texture can leave; one already out or moving would lose track of the
    // slots it holds.
    if (e.flags & (kPagedOut | kInTransfer)) return false;
    gcVTMSurface s(*e.surface);
    // Levels are stored largest first, so these leading bytes are the ones to move and the tail is
    // what follows them.
    const uint32_t bytes = sClasses[ClassOf(e)].bytes - kTailBytes;
    const int32_t color = TakeSlot(bytes);
    if (color < 0) return false;
    int32_t alpha = -1;
    if (e.flags & kHasAlpha) {
        alpha = TakeSlot(bytes);
        if (alpha < 0) {
            // Both slots or none: nothing has been stored in the entry yet, so giving the colour
            // slot back undoes everything.
            ReleaseSlot(color);
            return false;
        }
    }
    e.colorSlot = color;
    e.alphaSlot = alpha;
    vtaTable[color].remaining = bytes;
    // The transfer reads main memory, not the processor's cache, so pending writes must be pushed
    // out before the first chunk. This covers the later chunks as well.
    host::os::DCFlushRange(s.ColorImage(), bytes);
    PostChunk(color, s.ColorImage());
    if (alpha >= 0) {
        vtaTable[alpha].remaining = bytes;
        host::os::DCFlushRange(s.AlphaImage(), bytes);
        PostChunk(alpha, s.AlphaImage());
    }
    // The surface is not changed here and goes on being drawn at full size until FinishPageOut
    // swaps its images.
    e.flags |= kInTransfer;
    ++pagingOut;
    return true;
}

// Keeps the 64 x 64 tail of a large image in a small block; the large block goes back to its class.
uint8_t* KeepTail(int c, uint8_t* image) {
    uint8_t* tail = TakeBlock(4);
    if (!tail) host::os::Panic("gcVTM", __LINE__, "increase MAX_TEX\n");
    // The tail sits at the end of the block, for class 1 at 0xAB00 - 0xB00 = 0xA000. It is copied
    // before the block is given back, since another texture may then take it.
    std::memcpy(tail, image + sClasses[c].bytes - kTailBytes, kTailBytes);
    host::os::DCFlushRange(tail, kTailBytes);
    GiveBlock(c, image);
    return tail;
}

// Runs each time the current chunks are done. While bytes remain it only posts the next chunk of
// each image, so a class 1 page-out needs ten transfers per image; the call after the last one
// makes the swap.
void FinishPageOut(VTEntry& e) {
    gcVTMSurface s(*e.surface);
    bool sending = false;
    if (vtaTable[e.colorSlot].remaining > 0) {
        PostChunk(e.colorSlot, s.ColorImage());
        sending = true;
    }
    if (e.alphaSlot >= 0 && vtaTable[e.alphaSlot].remaining > 0) {
        PostChunk(e.alphaSlot, s.AlphaImage());
        sending = true;
    }
    // kInTransfer stays set, so a later pass comes back here when these chunks are done.
    if (sending) return;

    const int c = ClassOf(e);
    s.ColorImage() = KeepTail(c, s.ColorImage());
    s.ColorBytes() = kTailBytes;
    if (e.alphaSlot >= 0) {
        s.AlphaImage() = KeepTail(c, s.AlphaImage());
        s.AlphaBytes() = kTailBytes;
    }
    // The size has to change before the texture objects are rebuilt, so that they describe the 64
    // x 64 tail.
    s.Width() = int(kTailSize);
    s.Height() = int(kTailSize);
    s.InitTexObjs();
    // The slots stay with the entry: they now hold the only copy of the upper levels.
    e.flags = (e.flags | kPagedOut) & ~kInTransfer;
    --pagingOut;
    ++paged;
}

void PageIn(VTEntry& e) {
    // Goes on only for a texture that is out and not already on its way back.
    if ((e.flags & (kPagedOut | kInTransfer)) != kPagedOut) return;
    const int c = ClassOf(e);
    uint8_t* color = TakeBlock(c);
    // Giving up here changes nothing in the entry, so ChoosePageIn can try again in a later scene.
    if (!color) {
        host::os::Report("VTM PageIn - no mem\n");
        return;
    }
    uint8_t* alpha = nullptr;
    if (e.alphaSlot >= 0) {
        alpha = TakeBlock(c);
        if (!alpha) {
            host::os::Report("VTM PageIn - no alpha mem\n");
            // A half-started page-in would keep a block from other textures, so the colour block
            // goes back too.
            GiveBlock(c, color);
            return;
        }
    }
    const int32_t slots[2] = {e.colorSlot, e.alphaSlot};
    uint8_t* blocks[2] = {color, alpha};
    for (int i = 0; i < 2; ++i) {
        if (slots[i] < 0) continue;
        VTASlot& slot = vtaTable[slots[i]];
        slot.destination = blocks[i];
        slot.done = 0;
        // Drops cached lines of the recycled block, which could otherwise hide the incoming data
        // or be written back over it.
        host::os::DCInvalidateRange(blocks[i], sClasses[c].bytes);
        // Unlike a page-out, the read goes out as one request per image.
        ARAM_Queue::PostReadRequest(slot.address, reinterpret_cast<uintptr_t>(blocks[i]), slot.size,
                                    ARAM_PRIORITY_LOW, DoneCB, reinterpret_cast<void*>(intptr_t(slots[i])));
    }
    e.flags |= kInTransfer;
    ++pagingIn;
}

// The full image back in its block: the resident tail goes after the levels read back.
uint8_t* RestoreTail(int32_t slot, uint8_t* tail) {
    uint8_t* block = vtaTable[slot].destination;
    // The slot's size is the offset of the tail: 0xA000 for class 1. The copy must precede
    // GiveBlock, which overwrites the tail's first word, and ReleaseSlot, which clears the
    // destination.
    std::memcpy(block + vtaTable[slot].size, tail, kTailBytes);
    GiveBlock(4, tail);
    ReleaseSlot(slot);
    return block;
}

void FinishPageIn(VTEntry& e) {
    gcVTMSurface s(*e.surface);
    const int c = ClassOf(e);
    s.ColorImage() = RestoreTail(e.colorSlot, s.ColorImage());
    s.ColorBytes() = sClasses[c].bytes;
    // Writes out the tail just copied by the processor, so that the graphics processor sees it.
    host::os::DCFlushRange(s.ColorImage(), sClasses[c].bytes);
    e.colorSlot = -1;
    if (e.alphaSlot >= 0) {
        s.AlphaImage() = RestoreTail(e.alphaSlot, s.AlphaImage());
        s.AlphaBytes() = sClasses[c].bytes;
        host::os::DCFlushRange(s.AlphaImage(), sClasses[c].bytes);
        e.alphaSlot = -1;
    }
    s.Width() = int(e.width);
    s.Height() = int(e.height);
    s.InitTexObjs();
    e.flags &= ~(kPagedOut | kInTransfer);
    // Counts as a use, so the texture does not become the oldest of its class the moment it
    // returns.
    e.lastUse = seqNo;
    --pagingIn;
    ++paged;
}

// kPagedOut changes only when a transfer finishes, so during one it still tells the direction.
void FinishTransfer(VTEntry& e) {
    if (e.flags & kPagedOut)
        FinishPageIn(e);
    else
        FinishPageOut(e);
}

void CompletionPass() {
    // Advancing the stamp first gives every pass its own value to mark entries with.
    ++seqNo;
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        VTEntry& e = vtTable[i];
        if (!e.surface || gcVTMSurface(*e.surface).Entry() != &e)
            host::os::Panic("gcVTM", __LINE__, "bad vt entry");
        // Meeting this pass's own stamp means the list has led back to an entry already visited.
        if (e.visit == seqNo) host::os::Panic("gcVTM", __LINE__, "bad vtTable\n");
        e.visit = seqNo;
        if ((e.flags & kInTransfer) && SlotsDone(e)) FinishTransfer(e);
    }
}

// Lets interrupt-level completions run, then finishes what they completed.
void WaitPass() {
    // Transfers complete only through interrupts, so a waiting loop without this poll might never
    // see a done word change.
    host::os::PollInterrupts();
    CompletionPass();
}

// The least recently used resident entry of a class that may be paged out (null when none).
VTEntry* FindVictim(int c, bool needAlpha) {
    VTEntry* best = nullptr;
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        VTEntry& e = vtTable[i];
        if (ClassOf(e) != c || (e.flags & (kPagedOut | kInTransfer)) || i == loadIndex) continue;
        // With needAlpha, only a texture holding two blocks will do, so that one page-out makes
        // room for a colour and alpha pair.
        if (needAlpha && !(e.flags & kHasAlpha)) continue;
        if (!best || e.lastUse < best->lastUse) best = &e;
    }
    return best;
}

bool PageOutRunningIn(int c) {
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        const VTEntry& e = vtTable[i];
        // kInTransfer without kPagedOut is a page-out, the only kind of transfer that will give
        // back a block of the class.
        if (ClassOf(e) == c && (e.flags & (kPagedOut | kInTransfer)) == kInTransfer) return true;
    }
    return false;
}

// A block of the class for an image being loaded, paging out the least recently used texture of the
// class while it is full. Null when the class stays full (nothing left that can be paged out).
uint8_t* AllocTexture(int c) {
    for (;;) {
        if (uint8_t* block = TakeBlock(c)) return block;
        if (sClasses[c].used < sClasses[c].cap) return nullptr; // the heap itself is out of room
        if (VTEntry* victim = FindVictim(c, false)) {
            // No auxiliary RAM means no block can be freed this way, and the caller falls back to
            // plain memory.
            if (!PageOut(*victim)) return nullptr;
        } else if (!PageOutRunningIn(c)) {
            return nullptr;
        }
        while (sClasses[c].used >= sClasses[c].cap && PageOutRunningIn(c)) WaitPass();
    }
}

// The texture is kept out of paging: its images move to plain memory and its entry is given back.
void MakePlain(gcSurface* surface, uint32_t size) {
    // Expects a resident texture with no transfer running: it copies `size` bytes from each image
    // and releases no slots.
    gcVTMSurface s(*surface);
    auto* e = static_cast<VTEntry*>(s.Entry());
    if (!e) return;
    const int c = ClassOf(*e);
    uint8_t** images[2] = {&s.ColorImage(), &s.AlphaImage()};
    for (uint8_t** image : images) {
        // An image not allocated yet is skipped, which is the case for colour when its own
        // allocation failed.
        if (!*image) continue;
        auto* plain = static_cast<uint8_t*>(KedoMalloc(size));
        if (plain) std::memcpy(plain, *image, size);
        GiveBlock(c, *image);
        *image = plain;
    }
    const int32_t index = IndexOf(e);
    Unlink(vtTable, vtUsed, index);
    e->surface = nullptr;
    Push(vtTable, vtFree, index);
    // Otherwise the next texture to get this entry could be mistaken for the one being loaded.
    if (loadIndex == index) loadIndex = -1;
    s.Entry() = nullptr;
}

void Sizes(gcVTMSurface& s, uint32_t format, int& size, int& other, int& skip) {
    const uint32_t w = uint32_t(s.Width()), h = uint32_t(s.Height());
    size = int(ImageSize(w, h, format, s.MipMapped()));
    other = 0;
    skip = 0;
    // The skipped levels start at half size, so they are counted as a mip chain of that size. A 1
    // x 1 image has none.
    if (!s.MipMapped() && (w / 2 > 0 || h / 2 > 0)) skip = int(ImageSize(w / 2, h / 2, format, true));
}

void AllocColor(int& size, int& other, int& skip, gcSurface* surface) {
    gcVTMSurface s(*surface);
    const uint32_t format = s.ColorFormat();
    Sizes(s, format, size, other, skip);
    // A 64 x 64 chain of 0xB00 bytes matches class 4, which the test below turns down: it is all
    // tail, with nothing to move out.
    const int c = ClassOfSize(uint32_t(size));
    const uint32_t plain =
        PlainBytes(uint32_t(size), uint32_t(s.Width()), uint32_t(s.Height()), format, s.MipMapped());
    // A block holds exactly the class's bytes: an image whose tiles need more stays plain.
    // Before the first reset (no video device) every image is plain.
    const bool pageable = seqNo != 0 && format == kFormatCMPR && s.MipMapped() && c >= 1 && c <= 3 &&
                          plain == uint32_t(size) && !s.Entry() && !IsBadTexture(s.Name());
    if (!pageable) {
        s.ColorImage() = static_cast<uint8_t*>(KedoMalloc(plain));
        return;
    }
    const int32_t index = Pop(vtTable, vtFree);
    if (index < 0) host::os::Panic("gcVTM", __LINE__, "Out of vt entries\n");
    VTEntry& e = vtTable[index];
    e.surface = surface;
    e.width = uint32_t(s.Width());
    e.height = uint32_t(s.Height());
    e.lastUse = seqNo;
    e.flags = c == 1 ? kClass1 : c == 2 ? kClass2 : 0;
    e.colorSlot = e.alphaSlot = -1;
    e.visit = 0;
    Push(vtTable, vtUsed, index);
    s.Entry() = &e;
    // Everything up to here must precede AllocTexture. That may run completion passes, which panic
    // if a used entry's surface does not point back, and loadIndex keeps this entry, still without
    // an image, from being chosen as victim.
    loadIndex = index;

    s.ColorImage() = AllocTexture(c);
    if (!s.ColorImage()) {
        host::os::Report("VTM: no room to page for \"%s\"; kept in main memory\n", s.Name() ? s.Name() : "");
        // The colour image is still null, so this only gives the entry back; the plain image is
        // allocated next.
        MakePlain(surface, uint32_t(size));
        s.ColorImage() = static_cast<uint8_t*>(KedoMalloc(uint32_t(size)));
    }
}

void AllocAlpha(int& size, int& other, int& skip, gcSurface* surface) {
    gcVTMSurface s(*surface);
    const uint32_t format = s.AlphaFormat();
    if (format == gcSurface::kNoAlpha) {
        other = skip = 0;
        return;
    }
    Sizes(s, format, size, other, skip);
    auto* e = static_cast<VTEntry*>(s.Entry());
    // The alpha image joins the entry only if it could be paged exactly as the colour image is.
    const bool paired =
        e && !(e->flags & (kPagedOut | kInTransfer)) && format == kFormatCMPR && s.MipMapped();
    if (e && !paired) {
        // An alpha image that cannot be paged with its colour image would be sampled at 64 x 64 from
        // a full-size image while the colour image is paged out: the texture stays resident.
        MakePlain(surface, sClasses[ClassOf(*e)].bytes);
    }
    if (!paired) {
        s.AlphaImage() = static_cast<uint8_t*>(KedoMalloc(
            PlainBytes(uint32_t(size), uint32_t(s.Width()), uint32_t(s.Height()), format, s.MipMapped())));
        return;
    }
    const int c = ClassOf(*e);
    // Both images share one class, so the alpha chain must be as long as a colour block.
    if (uint32_t(size) != sClasses[c].bytes) host::os::Panic("gcVTM", __LINE__, "AllocTexture: huh?");
    e->flags |= kHasAlpha;
    // Class 2 has a cap of 1. While its load is open, a 512 x 512 colour image holds that block
    // and is shielded by loadIndex, so the alpha finds no victim, gets null, and both images
    // become plain.
    s.AlphaImage() = AllocTexture(c);
    if (!s.AlphaImage()) {
        host::os::Report("VTM: no room to page the alpha of \"%s\"; kept in main memory\n",
                         s.Name() ? s.Name() : "");
        MakePlain(surface, uint32_t(size));
        s.AlphaImage() = static_cast<uint8_t*>(KedoMalloc(uint32_t(size)));
    }
}

void ChoosePageIn() {
    if (pagingIn < 0) host::os::Panic("gcVTM", __LINE__, "bad pagingIn");
    // One page-in at a time: the next waits until the running one has been finished.
    if (pagingIn != 0) return;
    VTEntry* candidate = nullptr;
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        VTEntry& e = vtTable[i];
        if ((e.flags & (kPagedOut | kInTransfer)) != kPagedOut) continue;
        // With a limit of 15, a texture drawn 14 stamps ago still qualifies and one drawn 15 ago
        // does not.
        if (seqNo - e.lastUse >= kRecentStamps) continue;
        if (!candidate || e.lastUse > candidate->lastUse) candidate = &e;
    }
    if (!candidate) return;
    const int c = ClassOf(*candidate);
    const bool alpha = (candidate->flags & kHasAlpha) != 0;
    // One block is needed, or two with alpha. At a cap of 20 and 19 in use, a colour image fits
    // (19 < 20) but a pair does not (20 < 20 fails).
    if (sClasses[c].used + (alpha ? 1 : 0) < sClasses[c].cap) {
        PageIn(*candidate);
        return;
    }
    if (pagingOut != 0) return;
    VTEntry* victim = FindVictim(c, alpha);
    // The margin stops two textures in regular use from pushing each other out in turn. A
    // candidate last used at 100 can displace a victim last used at 84, but not one at 85. The
    // page-in itself follows in a later scene, once the block is free.
    if (victim && victim->lastUse + kRecentStamps < candidate->lastUse) PageOut(*victim);
}

void PrintInfo() {
    int textures = 0, inAram = 0;
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        const VTEntry& e = vtTable[i];
        gcVTMSurface s(*e.surface);
        const char* name = s.Name();
        host::os::Report("name(%s) aram(%d) size(%dx%d) age(%d)\n", name ? name : "",
                         (e.flags & kPagedOut) ? 1 : 0, int(e.width), int(e.height), int(seqNo - e.lastUse));
        ++textures;
        if (e.flags & kPagedOut) ++inAram;
    }
    host::os::Report("%d textures. %d in aram\n", textures, inAram);
    host::os::Report("texFree1(%d) texUsed1(%d)\n", sClasses[1].free, sClasses[1].used);
    host::os::Report("texFree2(%d) texUsed2(%d)\n", sClasses[2].free, sClasses[2].used);
    host::os::Report("texFree3(%d) texUsed3(%d)\n", sClasses[3].free, sClasses[3].used);
    host::os::Report("aram used: %d\n", int(aramUsed));
}

// Ends because WaitPass only finishes transfers and posts remaining chunks; it never starts a
// page-in or a new page-out.
void FinishAll() {
    while (pagingIn != 0 || pagingOut != 0) WaitPass();
}

} // namespace

// ---- The surface view ---------------------------------------------------------------------------

uint8_t*& gcVTMSurface::ColorImage() {
    return mSurface.mColorImage;
}
uint8_t*& gcVTMSurface::AlphaImage() {
    return mSurface.mAlphaImage;
}
uint32_t& gcVTMSurface::ColorBytes() {
    return mSurface.mColorBytes;
}
uint32_t& gcVTMSurface::AlphaBytes() {
    return mSurface.mAlphaBytes;
}
int& gcVTMSurface::Width() {
    return mSurface.mWidth;
}
int& gcVTMSurface::Height() {
    return mSurface.mHeight;
}
uint32_t gcVTMSurface::ColorFormat() const {
    return mSurface.mColorFormat;
}
uint32_t gcVTMSurface::AlphaFormat() const {
    return mSurface.mAlphaFormat;
}
bool gcVTMSurface::MipMapped() const {
    return mSurface.mMipMapped;
}
void*& gcVTMSurface::Entry() {
    return mSurface.mVTEntry;
}
const char* gcVTMSurface::Name() const {
    // A zero CRC means the surface has no name.
    return mSurface.mNameCRC ? InvertStrID(mSurface.mNameCRC) : nullptr;
}

void gcVTMSurface::InitTexObjs(bool keepSampling) {
    if (!keepSampling) {
        mSurface.InitTexObjs();
        return;
    }
    // Re-initialising resets the sampling settings: keep the ones the texture had.
    gx::TexFilter minF, magF;
    float minLod, maxLod, bias;
    bool biasClamp, edgeLod;
    gx::Anisotropy aniso;
    // Must be read before InitTexObjs below, which resets it. The colour object's settings are
    // then applied to the alpha object as well.
    gx::GetTexObjLODAll(&mSurface.mColorTexObj, &minF, &magF, &minLod, &maxLod, &bias, &biasClamp, &edgeLod,
                        &aniso);
    mSurface.InitTexObjs();
    if (mSurface.mColorImage)
        gx::InitTexObjLOD(&mSurface.mColorTexObj, minF, magF, minLod, maxLod, bias, biasClamp, edgeLod,
                          aniso);
    if (mSurface.mAlphaImage)
        gx::InitTexObjLOD(&mSurface.mAlphaTexObj, minF, magF, minLod, maxLod, bias, biasClamp, edgeLod,
                          aniso);
}

void gcVTMSurface::Free() {
    auto* e = static_cast<VTEntry*>(Entry());
    // Without an entry the images are ordinary heap memory and go straight back to the heap.
    if (!e) {
        KedoFree(ColorImage());
        KedoFree(AlphaImage());
        ColorImage() = AlphaImage() = nullptr;
        return;
    }
    // Blocks and slots cannot be reused while a transfer is touching them. A page-out may take
    // many rounds here, as each finished chunk posts the next; only this entry is finished, and
    // seqNo stands still.
    while (e->flags & kInTransfer) {
        host::os::PollInterrupts();
        if (SlotsDone(*e)) FinishTransfer(*e);
    }
    const int c = ClassOf(*e);
    // Paged out, the surface holds class 4 tails and the entry holds slots; resident, it holds
    // blocks of its own class and no slots.
    if (e->flags & kPagedOut) {
        ReleaseSlot(e->colorSlot);
        ReleaseSlot(e->alphaSlot);
        GiveBlock(4, ColorImage());
        GiveBlock(4, AlphaImage());
    } else {
        GiveBlock(c, ColorImage());
        GiveBlock(c, AlphaImage());
    }
    ColorImage() = AlphaImage() = nullptr;
    const int32_t index = IndexOf(e);
    Unlink(vtTable, vtUsed, index);
    e->surface = nullptr;
    e->flags = 0;
    e->colorSlot = e->alphaSlot = -1;
    Push(vtTable, vtFree, index);
    if (loadIndex == index) loadIndex = -1;
    Entry() = nullptr;
}

// ---- Interface ----------------------------------------------------------------------------------

void gcVTMReset() {
    if (seqNo != 0) {
        // Textures that outlive the previous device keep the images they hold now (each block is a
        // heap block of its own) as plain textures, so that their later free leaves the new tables
        // alone.
        FinishAll();
        for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next)
            if (vtTable[i].surface) gcVTMSurface(*vtTable[i].surface).Entry() = nullptr;
        gcVTMCleanUp();
    }
    for (int c = 1; c <= 4; ++c) {
        sClasses[c].used = 0;
        sClasses[c].free = 0;
        sClasses[c].freeList = nullptr;
    }
    // Class 1 takes 30 x 0xAB00 = 1,313,280 bytes up front. A failed allocation only shortens the
    // list, and TakeBlock tries the heap again later. Classes 3 and 4 start empty and grow on
    // demand.
    for (int i = 0; i < sClasses[1].cap; ++i)
        if (void* block = KedoMalloc(sClasses[1].bytes)) PushFree(1, block);
    if (void* block = KedoMalloc(sClasses[2].bytes)) PushFree(2, block);

    vtFree = vtUsed = -1;
    // Counting down leaves entry 0 at the head of the list.
    for (int i = kEntries - 1; i >= 0; --i) {
        vtTable[i] = VTEntry{-1, -1, nullptr, 0, 0, 0, 0, -1, -1, 0};
        Push(vtTable, vtFree, i);
    }
    vtaFree = vtaFree1 = vtaFree2 = vtaFree3 = vtaUsed = -1;
    for (int i = kSlots - 1; i >= 0; --i) {
        vtaTable[i].next = vtaTable[i].previous = -1;
        vtaTable[i].address = vtaTable[i].size = 0;
        vtaTable[i].done = 0;
        vtaTable[i].destination = nullptr;
        vtaTable[i].remaining = 0;
        Push(vtaTable, vtaFree, i);
    }
    loadIndex = -1;
    pagingIn = pagingOut = paged = 0;
    aramUsed = 0;
    dumpInfo = false;
    // Any value but 0 switches the pager on, so it comes after the tables are ready.
    seqNo = 1;
}

void gcVTMCleanUp() {
    for (int c = 1; c <= 4; ++c) {
        BlockClass& k = sClasses[c];
        // Only waiting blocks are freed; those in use still belong to surfaces. The link is read
        // before the block that contains it is freed.
        while (void* block = k.freeList) {
            std::memcpy(&k.freeList, block, sizeof(void*));
            KedoFree(block);
        }
        k.free = 0;
    }
}

void gcVTMAllocColor(int& size, int& other, int& skip, gcSurface* surface) {
    // Finishing transfers first may free blocks before the allocation looks for one. It also means
    // each load step ages the textures by at least one stamp.
    gcVTMBeginScene();
    if (surface) AllocColor(size, other, skip, surface);
}

void gcVTMAllocAlpha(int& size, int& other, int& skip, gcSurface* surface) {
    gcVTMBeginScene();
    if (surface) AllocAlpha(size, other, skip, surface);
}

void gcVTMInitTex(gcSurface* surface) {
    if (surface) {
        // The first initialisation has no earlier sampling settings to keep.
        gcVTMSurface(*surface).InitTexObjs(false);
        // The load is complete: the texture may be chosen for paging from now on.
        if (loadIndex >= 0 && vtTable[loadIndex].surface == surface) loadIndex = -1;
    }
    gcVTMBeginScene();
}

void gcVTMUse(KedoSurface* surface) {
    if (!surface) return;
    // Found by address among the paged textures: the surface itself is not read, so any surface the
    // camera binds may be passed.
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next)
        if (static_cast<KedoSurface*>(vtTable[i].surface) == surface) {
            // Paged-out textures are stamped as well, and it is this that makes them candidates
            // for ChoosePageIn.
            vtTable[i].lastUse = seqNo;
            return;
        }
}

void gcVTMFree(gcSurface* surface) {
    if (surface) gcVTMSurface(*surface).Free();
}

void gcVTMBeginScene() {
    if (seqNo == 0) return; // no reset yet: nothing is paged
    // Finished page-outs release their blocks here, so ChoosePageIn can use them in the same call.
    CompletionPass();
    ChoosePageIn();
    if (paged != 0) {
        // The graphics processor may still have texels cached from images that have been swapped,
        // so they are dropped before drawing.
        gx::InvalidateTexAll();
        paged = 0;
    }
    if (dumpInfo) {
        dumpInfo = false;
        PrintInfo();
    }
}

void gcVTMEndScene() {}
void gcVTMBeginExclude() {}
void gcVTMEndExclude() {}

void gcVTMPreLoad() {
    FinishAll();
}

void gcVTMPreDump() {
    FinishAll();
}

void gcVTMDumpInfo() {
    dumpInfo = true;
}

gcVTMInfo gcVTMGetInfo() {
    gcVTMInfo info;
    info.seqNo = seqNo;
    for (int32_t i = vtUsed; i >= 0; i = vtTable[i].next) {
        ++info.textures;
        // Includes textures on their way back, since kPagedOut is cleared only when the page-in
        // finishes; a page-out still running is not counted.
        if (vtTable[i].flags & kPagedOut) ++info.inAram;
    }
    for (int c = 1; c <= 4; ++c) {
        info.texUsed[c] = sClasses[c].used;
        info.texFree[c] = sClasses[c].free;
    }
    info.aramUsed = aramUsed;
    info.pagingIn = pagingIn;
    info.pagingOut = pagingOut;
    return info;
}

bool gcVTMIsPaged(const gcSurface* surface) {
    return surface && gcVTMSurface(const_cast<gcSurface&>(*surface)).Entry() != nullptr;
}

bool gcVTMIsPagedOut(const gcSurface* surface) {
    if (!surface) return false;
    // The const_cast is there because the view takes a mutable surface; nothing is written through
    // it.
    auto* e = static_cast<VTEntry*>(gcVTMSurface(const_cast<gcSurface&>(*surface)).Entry());
    return e && (e->flags & kPagedOut);
}

bool gcVTMInTransfer(const gcSurface* surface) {
    if (!surface) return false;
    auto* e = static_cast<VTEntry*>(gcVTMSurface(const_cast<gcSurface&>(*surface)).Entry());
    return e && (e->flags & kInTransfer);
}

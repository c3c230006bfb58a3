/*
 * Hands out ranges of auxiliary RAM from an address-ordered linked list of used and free blocks.
 * Init must run first, because the constructor builds its single free block from the range Init
 * stores. Allocate then splits or replaces a free block, and Free merges it back with its
 * neighbours. The list nodes are separate objects, so none of the bookkeeping lives in the managed
 * memory.
 */
#include "engine/memory/ARAM_Allocater.h"

#include "host/audio/AR.h"

ARAM_Allocater* ARAM_Allocater::sShared = nullptr;

uint32_t ARAM_Allocater::sFreeAddress = 0;
uint32_t ARAM_Allocater::sFreeSpace = 0;

namespace {

// Blocks are plain bookkeeping: counted references with nobody else holding them.
ARAM_Allocater::ARAM_MemBlock* NewBlock(uint32_t address, uint32_t size, bool free) {
    return new (false) ARAM_Allocater::ARAM_MemBlock(address, size, free);
}

void DeleteBlock(ARAM_Allocater::ARAM_MemBlock* block) {
    if (block) block->Release();
}

} // namespace

void ARAM_Allocater::Init() {
    uint32_t start = host::audio::ar::Init(nullptr, 0);
    sFreeAddress = start + 256;
    uint32_t size = host::audio::ar::GetSize();
    // The comparison keeps the unsigned subtraction from wrapping to a huge size when there is no
    // room past the start.
    sFreeSpace = size > sFreeAddress ? size - sFreeAddress : 0;
}

ARAM_Allocater::ARAM_Allocater(unsigned long) {
    // With no space the list stays empty, and Allocate then returns 0 for any size.
    if (sFreeSpace > 0) mHead = NewBlock(sFreeAddress, sFreeSpace, true);
}

ARAM_Allocater::~ARAM_Allocater() {
    while (mHead) {
        // The link is read before the block that holds it is released.
        ARAM_MemBlock* next = mHead->next;
        DeleteBlock(mHead);
        mHead = next;
    }
}

uint32_t ARAM_Allocater::Allocate(uint32_t size) {
    // An empty block would share its address with its neighbour and make Free ambiguous.
    if (size == 0) return 0;
    ARAM_MemBlock* previous = nullptr;
    for (ARAM_MemBlock* block = mHead; block; previous = block, block = block->next) {
        if (!block->free || block->size < size) continue;
        if (block->size == size) {
            // The used block is created before the list is touched, so a failed allocation leaves
            // everything as it was.
            ARAM_MemBlock* used = NewBlock(block->address, size, false);
            if (!used) return 0;
            used->next = block->next;
            (previous ? previous->next : mHead) = used;
            DeleteBlock(block);
            return used->address;
        }
        // The request is cut from the low end: taking 32 bytes from a free block of 96 at 1024
        // gives a used block at 1024 and leaves 64 free at 1056.
        ARAM_MemBlock* used = NewBlock(block->address, size, false);
        if (!used) return 0;
        used->next = block;
        (previous ? previous->next : mHead) = used;
        block->address += size;
        block->size -= size;
        return used->address;
    }
    return 0;
}

void ARAM_Allocater::Free(uint32_t address) {
    ARAM_MemBlock* previous = nullptr;
    ARAM_MemBlock* block = mHead;
    while (block && block->address != address) {
        previous = block;
        block = block->next;
    }
    // Only a used block is freed; freeing a free block again would change nothing anyway.
    if (!block || block->free) return;
    block->free = 1;
    // Merging backwards first makes the earlier block the current one, so the forward merge below
    // can join all three: free 32, freed 32 and free 64 become one block of 128.
    if (previous && previous->free) {
        previous->size += block->size;
        previous->next = block->next;
        DeleteBlock(block);
        block = previous;
    }
    ARAM_MemBlock* next = block->next;
    if (next && next->free) {
        block->size += next->size;
        block->next = next->next;
        DeleteBlock(next);
    }
}

uint32_t ARAM_Allocater::GetHighBlock(uint32_t& address, uint32_t& size) const {
    address = 0;
    size = 0;
    // Blocks are in address order, so the last free one seen is the highest.
    for (const ARAM_MemBlock* block = mHead; block; block = block->next) {
        if (block->free) {
            address = block->address;
            size = block->size;
        }
    }
    return address;
}

uint32_t ARAM_Allocater::GetLowBlock(uint32_t& address, uint32_t& size) const {
    for (const ARAM_MemBlock* block = mHead; block; block = block->next) {
        if (block->free) {
            address = block->address;
            size = block->size;
            return address;
        }
    }
    address = 0;
    size = 0;
    return 0x1fffffff;
}

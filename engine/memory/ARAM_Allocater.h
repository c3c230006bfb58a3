// First-fit allocator of auxiliary RAM, shared by the sample bank, the stream rings, texture
// paging, paged memory and the movie player's sound.
//
// Invariants: the blocks cover the managed range in address order without gaps; a freed block
// merges with free neighbours, so no two free blocks are adjacent. No alignment is applied
// (callers ask for multiples of 32).
#pragma once

#include <cstdint>

#include "engine/core/KedoRef.h"

class ARAM_Allocater {
public:
    class ARAM_MemBlock : public KedoRef {
    public:
        ARAM_MemBlock(uint32_t address, uint32_t size, bool free)
            : address(address), size(size), free(free ? 1 : 0) {}

        uint32_t address;
        uint32_t size;
        uint8_t free;
        ARAM_MemBlock* next = nullptr;
    };

    // Start of the managed range (256 bytes after the application's part of auxiliary RAM) and
    // its size in bytes, set by Init.
    static uint32_t sFreeAddress;
    static uint32_t sFreeSpace;

    static void Init();

    // The one allocator that the sound samples, the stream rings and the texture pager share;
    // made by whichever of them starts first.
    static ARAM_Allocater* sShared;

    // One free block over the whole managed range; the argument is not used.
    explicit ARAM_Allocater(unsigned long unused = 0);
    ~ARAM_Allocater();
    ARAM_Allocater(const ARAM_Allocater&) = delete;
    ARAM_Allocater& operator=(const ARAM_Allocater&) = delete;

    // Address of a block of size bytes (from the first free block that fits); 0 when none fits
    // or size is 0.
    uint32_t Allocate(uint32_t size);
    // Frees the block starting exactly at address; anything else is ignored.
    void Free(uint32_t address);
    // The free block with the highest address; returns its address (0, outputs 0, when none).
    uint32_t GetHighBlock(uint32_t& address, uint32_t& size) const;
    // The free block with the lowest address; returns its address (0x1fffffff, outputs 0, when none).
    uint32_t GetLowBlock(uint32_t& address, uint32_t& size) const;

    const ARAM_MemBlock* FirstBlock() const { return mHead; }

private:
    ARAM_MemBlock* mHead = nullptr;
};

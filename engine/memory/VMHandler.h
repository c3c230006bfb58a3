// The paged memory's fast-loader hooks. On the console they keep the page frames, the page table
// and the caches coherent around a memory image; a PC build has no page frames (the paged span is
// plain resident memory), so every hook finds no frame and does nothing, as the console's do
// before any frame was added.
#pragma once

class VMHandler {
public:
    static void Init();
    static void PrepLoad();
    static void PostLoad();
    static void PreDump();
    static void PostDump();
    // Calls fn(frame, 4096) for every resident main-RAM page frame.
    static void LoadCodeRAM(void (*fn)(void*, int));
    static void DumpCodeRAM(void (*fn)(void*, int));
    // Page frames added to the paged memory (0 on a PC).
    static int GetRAMFrameCount();
};

// The paged memory's fast-loader hooks. Each acts on the page frames added to the paged memory;
// a PC build adds none (the paged span is resident host memory), so each finds nothing to do.
#include "engine/memory/VMHandler.h"

void VMHandler::Init() {}

void VMHandler::PrepLoad() {}

void VMHandler::PostLoad() {}

void VMHandler::PreDump() {}

void VMHandler::PostDump() {}

void VMHandler::LoadCodeRAM(void (*)(void*, int)) {}

void VMHandler::DumpCodeRAM(void (*)(void*, int)) {}

int VMHandler::GetRAMFrameCount() {
    return 0;
}

/*
 * Plays a movie inside a screen through a player object that each movie object makes once and
 * owns. Init must come first, as Enter, Exit and Render do nothing without a player. A static
 * count of owners decides when the allocation functions are chosen, before the first player
 * exists, and when the player system is shut down.
 */
#include "game/shell/widgets/IFMovie.h"

#include <cstdio>

#include "engine/core/gcDriverMemory.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameWorlds.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"
#include "platform/movie/MovieGC_bink.h"

namespace {

constexpr int kShellView = 14;

// During a mission the players allocate from a heap over the video driver's saved buffers.
host::os::HeapHandle sMissionHeap = host::os::kNoHeap;

void* MissionAlloc(unsigned long bytes) {
    return host::os::AllocFromHeap(sMissionHeap, uint32_t(bytes));
}

void MissionFree(void* block) {
    host::os::FreeToHeap(sMissionHeap, block);
}

Movie* MakeConsolePlayer() {
    return new MovieGC_bink;
}

void ChooseAllocation() {
    // Cleared first, so that each early return below leaves the players without the mission
    // functions: in the shell view, without saved buffers, or when the heap cannot be made.
    Movie::mAlloc = nullptr;
    Movie::mFree = nullptr;
    if (ViewManager::GetCurrentView() == kShellView || !gSaveArenaLo || !gSaveArenaHi) return;
    if (sMissionHeap != host::os::kNoHeap) host::os::DestroyHeap(sMissionHeap);
    sMissionHeap = host::os::CreateHeap(gSaveArenaLo, gSaveArenaHi);
    if (sMissionHeap == host::os::kNoHeap) return;
    Movie::mAlloc = MissionAlloc;
    Movie::mFree = MissionFree;
}

} // namespace

void IFMovie::Init(const char* file, int loop, bool) {
    if (!mPlayer) {
        // Runs before the player is made, so the choice is already in place for it.
        if (sMovieCounter++ == 0) ChooseAllocation();
        mPlayer = sMakePlayer ? sMakePlayer() : MakeConsolePlayer();
        KedoVideo* video = gameVisWorld ? gameVisWorld->GetVideo() : KedoCamera::mVideo;
        KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCamera() : sRenderCamera;
        mPlayer->InitSys(video, camera);
    }
    mLoop = loop;
    std::snprintf(mFile, sizeof mFile, "%s", file ? file : "");
}

IFMovie::~IFMovie() {
    // Only objects that made a player count: one that never did leaves the count alone.
    if (!mPlayer) return;
    if (--sMovieCounter == 0) {
        mPlayer->DoneSys();
        if (sMissionHeap != host::os::kNoHeap) {
            host::os::DestroyHeap(sMissionHeap);
            sMissionHeap = host::os::kNoHeap;
        }
    }
    delete mPlayer;
}

void IFMovie::Enter() {
    if (!mPlayer) return;
    mPlayer->Open(mFile, mLoop);
    unsigned long w = 0, h = 0;
    // Asked only after Open. A size taken here replaces the -1, so a later Enter with another file
    // keeps it.
    mPlayer->GetDimensions(w, h);
    if (mW == -1.0f) mW = float(w);
    if (mH == -1.0f) mH = float(h);
    mPlayer->Play();
}

void IFMovie::Exit() {
    if (mPlayer) mPlayer->Close();
}

void IFMovie::Render() {
    if (!mPlayer) return;
    // The casts go through int because converting a negative float straight to an unsigned type is
    // undefined.
    mPlayer->Draw((unsigned long)(int(mX - mW * 0.5f)), (unsigned long)(int(mY - mH * 0.5f)),
                  (unsigned long)(int(mW)), (unsigned long)(int(mH)), mColor.a);
}

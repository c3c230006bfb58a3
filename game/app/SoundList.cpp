/*
 * Keeps sound controllers under rising numbers, so that a caller can hold a number and reach the
 * controller again through FindSequence. Each entry owns one reference, which RemoveAll, also run
 * by the destructor, gives back. PlayInterfaceSound starts a sound and hands the resulting
 * controller to the visual world's list.
 */
#include "game/app/SoundList.h"

#include "engine/core/KedoAllocator.h"
#include "game/app/GameWorlds.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"

SoundList::SoundList() : KedoTree(KedoAllocator::GetVisAllocator(32, int(sizeof(KedoTreeNode)))) {}

SoundList::~SoundList() {
    RemoveAll();
}

unsigned int SoundList::Add(SoundController* controller) {
    const unsigned int handle = mNextHandle;
    if (Find(handle) || !Insert(controller, handle)) return 0;
    // Moves on only after a successful insert, so a failed Add uses up no handle.
    ++mNextHandle;
    return handle;
}

SoundController* SoundList::FindSequence(unsigned int handle) const {
    KedoTreeNode* node = Find(handle);
    return node ? node->GetValue() : nullptr;
}

void SoundList::RemoveAll() {
    for (Iterator it(*this); it; it++)
        if (SoundController* c = *it) c->Release();
    // The nodes go last, because the loop above reads the controllers from them.
    KedoTree::RemoveAll();
}

void SoundList::PlayInterfaceSound(const char* name) {
    Sound* sound = SoundEngine::GetSound(name, false, true);
    if (!sound) return;
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample()) {
        if (SoundController* controller =
                sample->Play2DControlled(sound, false, sound->GetVolume(), 0.0f, 0.0f)) {
            SoundList* sounds = gameVisWorld ? gameVisWorld->GetSoundList() : nullptr;
            // Without a list, or when Add returns 0, the reference is still held here and must be
            // given back.
            if (!sounds || sounds->Add(controller) == 0) controller->Release();
        }
    }
    sound->Release();
}

#include "game/app/SoundList.h"

#include "engine/core/KedoAllocator.h"
#include "platform/sound/SoundController.h"

SoundList::SoundList() : KedoTree(KedoAllocator::GetVisAllocator(32, int(sizeof(KedoTreeNode)))) {}

SoundList::~SoundList() {
    RemoveAll();
}

unsigned int SoundList::Add(SoundController* controller) {
    const unsigned int handle = mNextHandle;
    if (Find(handle) || !Insert(controller, handle)) return 0;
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
    KedoTree::RemoveAll();
}

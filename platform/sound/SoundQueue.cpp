/*
 * Plays items one after another from a linked list. Add appends and starts an item if the list was
 * empty, Update retires a finished head and starts the next, and Flush ends them all. The queue
 * holds one reference per item, taken in Add and given back in Retire or, for managed items, in
 * the destructor. The waiting and managed lists share the item's next link, so an item can be in
 * only one queue, once.
 */
#include "platform/sound/SoundQueue.h"

#include "engine/core/KedoAllocator.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

void* SoundQueue::Base::operator new(std::size_t size) noexcept {
    return AllocateFrom(KedoAllocator::GetVisAllocator(16, int(size)), size);
}

void SoundQueue::Base::operator delete(void* block) noexcept {
    KedoRef::operator delete(block);
}

void* SoundQueue::operator new(std::size_t size) noexcept {
    return AllocateFrom(KedoAllocator::GetVisAllocator(16, int(size)), size);
}

void SoundQueue::operator delete(void* block) noexcept {
    KedoRef::operator delete(block);
}

// ---- SoundQueue -------------------------------------------------------------------------------

SoundQueue::~SoundQueue() {
    // Has to come first: it moves waiting managed items to the managed list, which the loop then
    // releases.
    Flush();
    while (Base* item = managed) {
        managed = item->next;
        item->next = nullptr;
        item->Release();
    }
}

// Overwrites next, so callers must advance head past the item beforehand.
void SoundQueue::Retire(Base* item) {
    item->next = nullptr;
    if (item->GetManaged()) {
        item->next = managed;
        managed = item;
    } else {
        item->Release();
    }
}

void SoundQueue::Add(Base* item) {
    if (!item) return;
    item->AddRef();
    item->next = nullptr;
    if (!head) {
        head = tail = item;
        item->Play();
    } else {
        tail->next = item;
        tail = item;
    }
}

void SoundQueue::Update() {
    if (!head || !head->Update()) return;
    Base* done = head;
    head = done->next;
    if (!head) tail = nullptr;
    Retire(done);
    if (head) head->Play();
}

void SoundQueue::Flush() {
    while (Base* item = head) {
        head = item->next;
        item->Flush();
        Retire(item);
    }
    tail = nullptr;
}

// ---- Items ------------------------------------------------------------------------------------

SoundQueue::Item::Item(Sound* s, float v, float p, float pn) : sound(s), volume(v), pitch(p), pan(pn) {
    if (sound) sound->AddRef();
}

SoundQueue::Item::~Item() {
    if (sound) sound->Release();
    if (controller) controller->Release();
}

void SoundQueue::Item::Play() {
    if (controller) {
        controller->Release();
        controller = nullptr;
    }
    if (sound) {
        sound->PlayInit();
        // Without a chosen sample the controller stays null, and the next Update reports the item
        // done without calling OnDone.
        if (Sample* sample = sound->GetChosenSample())
            controller = sample->Play2DControlled(sound, false, volume * sound->GetVolume(), pitch, pan);
    }
    OnPlay();
}

bool SoundQueue::Item::Update() {
    if (!controller) return true;
    if (controller->IsPlaying()) return false;
    OnDone();
    controller->Release();
    controller = nullptr;
    return true;
}

void SoundQueue::Item::Flush() {
    OnFlush();
    if (controller) {
        OnDone();
        SoundController* c = controller;
        controller = nullptr;
        c->Release();
    }
}

void SoundQueue::StatusItem::Play() {
    status = kPlaying;
    Item::Play();
}

bool SoundQueue::StatusItem::Update() {
    const bool done = Item::Update();
    // Set after Item::Update has called OnDone, so OnDone still sees kPlaying here, whereas in
    // Flush it sees kDone.
    if (done) status = kDone;
    return done;
}

void SoundQueue::StatusItem::Flush() {
    status = kDone;
    Item::Flush();
}

bool SoundQueue::Delay::Update() {
    // The count drops before the test: 30 gives false 29 times and true on the 30th call; 1 or
    // less is done on the first.
    if (--framesLeft > 0) return false;
    OnDone();
    return true;
}

/*
 * Keeps the state shared by interface objects, with a current and an initial copy of placement and
 * visibility, and runs the effects attached to them. AddEffect appends records to a singly linked
 * list, Update steps them in that order, and a finished one is unlinked, freed and then reported
 * to its listener. The helpers turn float colours into bytes and record the camera for syncing.
 */
#include "game/shell/widgets/IFObject.h"

#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "game/app/GameWorlds.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFEffect.h"

unsigned char IFColorByte(float channel) {
    const float v = 255.0f * channel;
    // Written as a negated test so that NaN also gives 0. Values are cut, not rounded: 0.5 gives
    // 127.5 and so 127.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

KedoColor IFColorBytes(const KedoColorValue& c) {
    return KedoColor(IFColorByte(c.r), IFColorByte(c.g), IFColorByte(c.b), IFColorByte(c.a));
}

void IFRecordCameraSync() {
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
}

IFObject::~IFObject() {
    while (IFEffectRecord* record = mEffects) {
        mEffects = record->mNext;
        delete record;
    }
}

void IFObject::Init(const char* name, bool visible, float x, float y, float w, float h) {
    std::snprintf(mName, sizeof mName, "%s", name ? name : "");
    mVisible = mInitVisible = visible;
    mX = mInitX = x;
    mY = mInitY = y;
    mW = mInitW = w;
    mH = mInitH = h;
    // Taken from the stored name, after any cut, so a search with a longer name than was kept does
    // not match.
    mCRC = CalcStrCRC(mName, 0);
}

void IFObject::Enter() {
    mVisible = mInitVisible;
    mX = mInitX;
    mY = mInitY;
}

void IFObject::Scale(float sx, float sy) {
    // Works from the initial size, so repeated calls do not add up: 20 scaled by 2 twice is still
    // 40.
    mW = mInitW * sx;
    mH = mInitH * sy;
}

void IFObject::Translate(float dx, float dy) {
    mX = mInitX + dx;
    mY = mInitY + dy;
}

IFEffectRecord* IFObject::AddEffect(IFEffect* effect, JIFScreen* listener) {
    auto* record = new IFEffectRecord;
    record->mEffect = effect;
    record->mListener = listener;
    // Following the address of the link lets an empty list and a filled one share the same code.
    IFEffectRecord** tail = &mEffects;
    while (*tail) tail = &(*tail)->mNext;
    *tail = record;
    return record;
}

void IFObject::RemoveEffect(IFEffect* effect) {
    for (IFEffectRecord** link = &mEffects; *link; link = &(*link)->mNext) {
        if ((*link)->mEffect != effect) continue;
        IFEffectRecord* record = *link;
        *link = record->mNext;
        delete record;
        return;
    }
}

namespace {

// Compares addresses only and never reads through the record asked about, which the listener may
// have freed.
bool Listed(const IFEffectRecord* list, const IFEffectRecord* record) {
    for (; list; list = list->mNext)
        if (list == record) return true;
    return false;
}

} // namespace

void IFObject::Update(float step, float time) {
    IFEffectRecord* previous = nullptr;
    IFEffectRecord* record = mEffects;
    while (record) {
        if (record->mActive) {
            // A record without an effect counts as finished at once. The finished record stays
            // linked until the next update.
            record->mActive = record->mEffect ? record->mEffect->Update(this, step, time) : false;
            previous = record;
            record = record->mNext;
            continue;
        }
        // An ended record is reported one update after its effect finished, then freed. It is
        // unlinked before the listener hears of it, since a listener may add or remove effects of
        // this object.
        (previous ? previous->mNext : mEffects) = record->mNext;
        // Copied out because the record is gone by the time the listener is called.
        JIFScreen* listener = record->mListener;
        IFEffect* effect = record->mEffect;
        delete record;
        if (listener) listener->EffectEnded(this, effect);
        // A report of the list's first record ends the pass for this update.
        if (!previous || !Listed(mEffects, previous)) return;
        // Read afresh from the previous record, since the listener may have changed what follows
        // it.
        record = previous->mNext;
    }
}

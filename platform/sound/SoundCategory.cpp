/*
 * Keeps a tree of volumes and moves each category's volume along a smooth curve. A parent owns its
 * children by reference, while the link upward is a plain pointer. Two pieces of state steer a
 * fade: mSavedVolume, where -1 means no temporary volume, and mFadeStep with mFadeLength, where
 * length 0 means no fade. SetTempVolume, RestoreVolume and SetActualVolume start or retarget a
 * fade, and UpdateCategory must then run once per engine update to advance it.
 */
#include "platform/sound/SoundCategory.h"

#include "engine/core/KedoCRC.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"

KEDO_TYPE_DEFINE(SoundCategory);
KEDO_TYPE_DEFINE(SoundCategoryMusic);

SoundCategory* SoundCategory::sRoot = nullptr;

SoundCategory::SoundCategory(const char* name, float volume, SoundCategory* parent)
    : mParent(parent ? parent : sRoot), mMidpoint(volume), mTarget(volume) {
    SetName(name);
    if (mParent) {
        // This reference belongs to the parent; the creator still holds the creation reference and
        // has to release it.
        AddRef();
        mParent->mChildren.push_back(this);
    }
    SetVolume(volume);
}

SoundCategory::~SoundCategory() {
    for (SoundCategory* child : mChildren) {
        // A child that someone else still holds lives on as the top of its own tree, so its upward
        // pointer must not dangle.
        child->mParent = nullptr;
        child->Release();
    }
    for (Sound* sound : mSounds) sound->Release();
}

void SoundCategory::Create() {
    if (sRoot) return;
    sRoot = new SoundCategory("root", 1.0f, nullptr);
}

void SoundCategory::Destroy() {
    if (!sRoot) return;
    SoundCategory* root = sRoot;
    sRoot = nullptr;
    root->Release();
}

SoundCategory* SoundCategory::Find(const char* name) {
    return sRoot ? sRoot->FindChild(name) : nullptr;
}

SoundCategory* SoundCategory::FindChild(const char* name) {
    const unsigned int crc = CalcStrID(name, 0);
    if (mNameCRC == crc) return this;
    for (SoundCategory* child : mChildren)
        if (SoundCategory* found = child->FindChild(name)) return found;
    return nullptr;
}

SoundCategory* SoundCategory::FindParent(const char* name) {
    const unsigned int crc = CalcStrID(name, 0);
    for (SoundCategory* c = this; c; c = c->mParent)
        if (c->mNameCRC == crc) return c;
    return nullptr;
}

float SoundCategory::GetEffectiveVolume() const {
    float v = 1.0f;
    for (const SoundCategory* c = this; c; c = c->mParent) v *= c->mVolume;
    return v;
}

// Treats the volume as a spring around the midpoint, released at rest: half a swing, at pi /
// frames per update, ends at the target. Fading from 1.0 to 0.3 over 15 updates gives midpoint
// 0.65 and a stiffness of about 0.0439. frames divides, so it must be above 0.
void SoundCategory::StartFade(int frames, float v) {
    mFadeStep = 0;
    mFadeLength = frames;
    mMidpoint = 0.5f * (mVolume + v);
    mTarget = v;
    mVelocity = 0.0f;
    const float k = 3.14159f / float(frames);
    mStiffness = k * k;
}

void SoundCategory::SetActualVolume(float v) {
    if (HasTempVolume()) {
        mSavedVolume = v;
        return;
    }
    if (mFadeLength <= 0) {
        SetVolume(v);
        mTarget = v;
        return;
    }
    // A running fade keeps its end time: 4 steps into a fade of 10, the new one gets 6.
    const int remaining = mFadeLength - mFadeStep;
    if (remaining <= 0) {
        mTarget = v;
        SetVolume(v);
        mFadeStep = mFadeLength = 0;
    } else {
        StartFade(remaining, v);
    }
}

void SoundCategory::SetTempVolume(int frames, float v) {
    // Saves the target, not the current volume, so that interrupting a restore fade does not store
    // a halfway value.
    if (!HasTempVolume()) mSavedVolume = mTarget;
    if (frames > 0) {
        StartFade(frames, v);
    } else {
        mTarget = v;
        SetVolume(v);
        mFadeStep = mFadeLength = 0;
    }
}

void SoundCategory::RestoreVolume(int frames) {
    if (!HasTempVolume()) return;
    const float v = mSavedVolume;
    if (frames > 0) {
        StartFade(frames, v);
    } else {
        mTarget = v;
        SetVolume(v);
        mFadeStep = mFadeLength = 0;
    }
    mSavedVolume = -1.0f;
}

void SoundCategory::TermFade() {
    SetVolume(mTarget);
    mFadeStep = 0;
    mFadeLength = 0;
}

void SoundCategory::UpdateFade() {
    if (mFadeLength <= 0) return;
    if (mFadeStep >= mFadeLength) {
        TermFade();
        return;
    }
    ++mFadeStep;
    SetVolume(mVolume + mVelocity);
    const bool fadingUp = mMidpoint < mTarget;
    // The steps only approximate the curve and can pass the target slightly; a crossing therefore
    // ends the fade exactly on it.
    if ((fadingUp && mVolume > mTarget) || (!fadingUp && mVolume < mTarget)) {
        SetVolume(mTarget);
        mFadeStep = mFadeLength = 0;
        return;
    }
    mVelocity += mStiffness * (mMidpoint - mVolume);
}

void SoundCategory::UpdateCategory() {
    UpdateFade();
    for (SoundCategory* child : mChildren) child->UpdateCategory();
}

void SoundCategory::ReleaseCategorySounds() {
    for (SoundCategory* child : mChildren) child->ReleaseCategorySounds();
    // Releasing may run a sound's destructor, which never touches this list.
    std::vector<Sound*> sounds;
    sounds.swap(mSounds);
    for (Sound* sound : sounds) sound->Release();
}

void SoundCategory::AddSound(Sound* sound) {
    sound->AddRef();
    mSounds.push_back(sound);
}

// ---- SoundCategoryMusic -----------------------------------------------------------------------

SoundCategoryMusic::SoundCategoryMusic(const char* name, float volume, SoundCategory* parent,
                                       MusicController* music)
    : SoundCategory(name, volume, parent), mMusic(music) {
    // The base constructor's SetVolume call cannot reach this class's override, so the player gets
    // its starting volume here.
    SetVolume(volume);
}

void SoundCategoryMusic::SetVolume(float v) {
    SoundCategory::SetVolume(v);
    if (mMusic) mMusic->SetVolume(v);
}

/*
 * Forwards playback, pitch and position calls to one reference-counted SoundBuffer; without a
 * buffer, commands do nothing and Play and IsPlaying return false.
 */
#include "platform/sound/SoundController.h"

#include "platform/sound/SoundBuffer.h"

KEDO_TYPE_DEFINE(SoundController);
KEDO_TYPE_DEFINE(SoundController2D);
KEDO_TYPE_DEFINE(SoundController3D);

SoundController::SoundController(SoundBuffer* buffer) : mBuffer(buffer) {
    if (mBuffer) mBuffer->AddRef();
}

SoundController::~SoundController() {
    // Stops before giving up the reference, since a buffer with other owners would otherwise play
    // on after its controller is gone.
    Stop();
    if (mBuffer) mBuffer->Release();
}

bool SoundController::Play(float t) {
    return mBuffer && mBuffer->Play(t);
}

void SoundController::Stop() {
    if (mBuffer) mBuffer->Stop();
}

bool SoundController::IsPlaying() {
    return mBuffer && !mBuffer->Ready();
}

void SoundController::SetPitch(float pitch) {
    if (mBuffer) mBuffer->SetPitch(pitch);
}

void SoundController3D::SetPosition(const KedoVector3& position) {
    if (mBuffer) mBuffer->SetPosition(position, SOUND_DEFERRED);
}

void SoundController3D::SetVelocity(const KedoVector3& velocity) {
    if (mBuffer) mBuffer->SetVelocity(velocity, SOUND_DEFERRED);
}

void SoundController3D::Set3DOverride(bool enable) {
    if (mBuffer) mBuffer->Set3DOverride(enable);
}

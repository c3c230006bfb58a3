/*
 * Simulates one piece of debris: it falls, spins, and on reaching the ground explodes, bounces or
 * comes to rest. Update drives all of this and returns false when the piece is finished; the
 * owning cluster then deletes it, and the destructor lets go of the model, hit sound and trail.
 * Landing draws on random numbers, so the order of those calls affects the result.
 */
#include "game/objects/destruction/ChunkClusterObject.h"

#include <cmath>

#include "engine/core/KedoRand.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/ChunkClusterGlobals.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

namespace {

// The ground under (x, z); false without a world terrain (the piece then never lands).
bool Ground(float x, float z, float& height, KedoVector3& normal) {
    const KedoObject* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    // The sGround callback may be unset, so it is checked before the call; callers must not rely
    // on the height after a false result.
    return terrain && PhysicsContacts::sGround && PhysicsContacts::sGround(terrain, x, z, height, normal);
}

} // namespace

ChunkClusterObject::ChunkClusterObject(const KedoQuaternion& q, const KedoVector3& p, const KedoVector3& v,
                                       ChunkModel* m, float s)
    : model(Hold(m)), orientation(q), position(p), velocity(v), scale(s) {
    spin.x = 5.0f * KedoRandFloat();
    spin.y = 5.0f * KedoRandFloat();
    spin.z = 5.0f * KedoRandFloat();
    // HitSoundFor gives no reference of its own, so one is taken here to match the Drop in the
    // destructor.
    hitSound = Hold(ChunkClusterGlobals::HitSoundFor(scale));
    if (model && model->GetTrailEffect()) {
        if (KedoRandFloat() < model->trailOccurrence)
            trail = ParticleManager::CreateObjectHandled(orientation, position, model->GetTrailEffect(),
                                                         nullptr, true, true);
    }
}

ChunkClusterObject::~ChunkClusterObject() {
    Drop(model);
    Drop(hitSound);
    DropTrail();
}

void ChunkClusterObject::DropTrail() {
    if (!trail) return;
    trail->Stop();
    Drop(trail);
}

void ChunkClusterObject::PlayHitSound(float range) {
    SoundController3D** slot = ChunkClusterGlobals::FreeSoundSlot();
    // The range is twice the impact speed, so only hits faster than 20 along the ground normal are
    // heard, and only while a slot is free.
    if (!slot || range <= ChunkClusterGlobals::mRangeCutoff) return;
    hitSound->PlayInit();
    Sample* sample = hitSound->GetChosenSample();
    SoundController* controller = sample ? sample->Play3DControlled(hitSound, false, range, -1.0f) : nullptr;
    auto* positioned = KedoCast<SoundController3D>(controller);
    if (!positioned) {
        // A controller that is not positional cannot go into the slot, so its reference is given
        // back and the slot stays free.
        if (controller) controller->Release();
        return;
    }
    *slot = positioned;
    positioned->SetPosition(position);
    positioned->SetVelocity(velocity);
}

bool ChunkClusterObject::Update(float t) {
    life -= t;
    if (life < 0.0f) return false;
    // A resting piece only ages; it skips the movement and the ground test.
    if (resting) return true;

    velocity.y -= kGravity * t;
    position = position + velocity * t;

    const float spinLength = std::sqrt(DotProduct(spin, spin));
    // Avoids dividing by a spin length of zero or close to it.
    if (spinLength > 0.0001f) {
        // A quaternion takes half the turn: a spin of 2 rad/s over 0.1 s gives 0.1 here, for a
        // turn of 0.2 rad.
        const float a = 0.5f * spinLength * t;
        const float s = std::sin(a) / spinLength;
        const KedoQuaternion d(spin.x * s, spin.y * s, spin.z * s, std::cos(a));
        // About the piece's own axes: the turn d first, then the orientation.
        KedoQuaternion q = d * orientation;
        // Rounding would slowly pull the product away from unit length, so it is scaled back at
        // each step.
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (n > 0.0f) q = KedoQuaternion(q.x / n, q.y / n, q.z / n, q.w / n);
        orientation = q;
    }

    float h = 0.0f;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    if (Ground(position.x, position.z, h, n) && h - position.y > 0.0f) {
        if (model && model->explodeOnImpact) {
            if (KedoRandFloat() > 0.8f) {
                DecalManager::AddScorchMark(position, 4.0f);
                ParticleManager::CreateObject(orientation, position, ChunkClusterGlobals::mChunkExplosionDesc,
                                              nullptr);
                return false;
            }
            if (KedoRandFloat() > 0.8f) DecalManager::AddScorchMark(position, 2.0f);
        }
        // Speed along the ground normal; a negative value means the piece is moving into the
        // ground.
        const float vn = DotProduct(n, velocity);
        if (vn > 0.0f) {
            // Under the ground but already leaving it: the piece is lost.
            position -= velocity * (0.5f * t);
            return false;
        }
        if (hitSound) PlayHitSound(-vn * ChunkClusterGlobals::mHitRangeCoeff);
        // On nearly level ground a piece may settle by chance; on any slope it settles once it
        // meets the ground at less than 0.3.
        const bool rest = (n.y > 0.9f && KedoRandFloat() > 0.6f) || vn > -0.3f;
        if (rest) {
            position -= velocity * (0.3f * t);
            // Backing up has changed x and z, so the ground is asked again at the new place.
            Ground(position.x, position.z, h, n);
            // Closes 60 percent of the gap to the ground: with the ground at 10 and the piece at
            // 9.5 it ends at 9.8, still slightly sunk in.
            position.y = 0.6f * h + 0.4f * position.y;
            resting = 1;
            life = kRestLife;
        } else {
            position.y = h + 0.1f;
            const float k = 1.5f * vn;
            // Taking away one and a half times the normal speed bounces the piece at half of it:
            // -10 becomes +5, while the motion along the ground is kept.
            velocity -= n * k;
            const float s = 0.1f * k + 4.0f;
            spin.x = s * (KedoRandFloat() - 0.5f);
            spin.y = s * (KedoRandFloat() - 0.5f);
            spin.z = s * (KedoRandFloat() - 0.5f);
        }
        // The trail lasts only until the first landing, whether the piece bounces or rests.
        DropTrail();
    }
    if (trail) {
        trail->SetRotation(orientation);
        trail->SetPosition(position);
    }
    return true;
}

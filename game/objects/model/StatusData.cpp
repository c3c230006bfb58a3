/*
 * Damage enters through two forms, which both drop it for a protected unit, scale it and call
 * Explode once the hull is below 0. The one-amount form empties the shield before the hull and
 * reports the hull's change to the object; the other charges each store separately. Explode
 * latches a flag, then lets the destruction record decide between a death sequence and removal at
 * once. IsEnoughAmmo and SpendAmmo are separate steps, and Update refills what was spent.
 */
#include "game/objects/model/StatusData.h"

#include "engine/core/KedoFile.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/Controller.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"

#include <algorithm>

KEDO_TYPE_DEFINE(StatusData);

StatusData::RegisterKillFunction StatusData::sRegisterKill = nullptr;
StatusData::SwitchFunction StatusData::sIsInvincible = nullptr;
StatusData::SwitchFunction StatusData::sIsUnlimitedAmmo = nullptr;

namespace {

enum Difficulty { kEasy = 1, kNormal = 2, kHard = 4 };

// Without a current profile the answer is normal, which leaves damage unscaled.
int CurrentDifficulty() {
    const PlayerProfile::tProfile* profile = PlayerProfile::GetCurProfile();
    return profile ? int(profile->gameOpt.difficulty) : int(kNormal);
}

bool Switch(StatusData::SwitchFunction f) {
    return f && f();
}

} // namespace

StatusData::StatusData(const StatusDesc& desc, KedoObject* owner)
    : KedoUserData(owner, kUserDataId), hull(desc.maxHull), maxHull(desc.maxHull), shield(desc.maxShield),
      maxShield(desc.maxShield), shieldRate(desc.shieldRate), impact(desc.impact),
      impactScale(desc.impactScale) {
    for (int k = 0; k < kAmmoKinds; ++k) {
        ammo[k] = desc.startAmmo[k];
        minAmmo[k] = desc.minAmmo[k];
        maxAmmo[k] = desc.maxAmmo[k];
        ammoRate[k] = desc.ammoRate[k];
    }
}

KedoUserData* StatusData::CreateClone(KedoObject* owner, bool) {
    // The copy constructor brings every field over, timer and flags too, and the source's owner
    // with them, so the owner must be replaced.
    auto* copy = new (true) StatusData(*this);
    copy->SetOwner(owner);
    copy->hull = maxHull;
    copy->shield = maxShield;
    return copy;
}

KedoUserData* StatusData::CreateClone(KedoObject* owner) {
    return CreateClone(owner, true);
}

bool StatusData::IsLocalPlayers() const {
    const GameObject* object = KedoCast<GameObject>(GetOwner());
    return object && object->GetPlayerIndex() >= 0;
}

bool StatusData::IsProtected() const {
    if (invincibleTime > 0.0f || isProtected) return true;
    return IsLocalPlayers() && (Switch(sIsInvincible) || ViewManager::GetCurrentView() == VIEW_CINEMATIC);
}

// The 0 for no relation makes each damage scale built on it come out as 1.
int StatusData::RelationToPlayer() const {
    const GameObject* object = KedoCast<GameObject>(GetOwner());
    const GameObject* player = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (!object || !player || MultiplayerManager::IsEnabled()) return 0;
    switch (GetAffiliation(player->GetTeam(), object->GetTeam())) {
    case 1:
        return 1;
    case 2:
        return -1;
    default:
        return 0;
    }
}

void StatusData::ApplyDamage(float damage) {
    if (IsProtected()) return;
    GameObject* object = KedoCast<GameObject>(GetOwner());
    if (object && !MultiplayerManager::IsEnabled()) {
        // On easy the player's side takes less and its enemies more; on hard the other way round.
        const float r = float(RelationToPlayer());
        const int d = CurrentDifficulty();
        // With r = 1 easy gives 0.5 and hard 1.25; with r = -1 they give 1.5 and 0.75.
        if (d == kEasy)
            damage *= 1.0f - 0.5f * r;
        else if (d == kHard)
            damage *= 1.0f + 0.25f * r;
    } else if (object && MultiplayerManager::GetGameMode() == MultiplayerManager::kModeAcademy &&
               !MultiplayerManager::IsGladiatorRound() && IsLocalPlayers()) {
        // Every 20 waves of the academy the players take half as much again.
        const int k = (MultiplayerManager::GetWave() - 1) / 20;
        // Integer division: waves 1 to 20 give k = 0, wave 21 gives 1 (times 1.5), wave 41 gives 2
        // (times 2).
        if (k != 0) damage *= 1.0f + 0.5f * float(k);
    }
    // Strictly less: damage equal to the shield goes on below, empties it and takes 0 from the
    // hull.
    if (damage < shield) {
        shield -= damage;
        return;
    }
    damage -= shield;
    shield = 0.0f;
    hull -= damage;
    // Adding the damage back yields the hull before the blow: a fall from 100 to 80 of 100 passes
    // 0.8, then 1. The maximum must be above 0 to divide by.
    if (object && maxHull > 0.0f) object->UpdateDamageState(hull / maxHull, (hull + damage) / maxHull);
    if (hull < 0.0f) Explode();
}

void StatusData::ApplyDamage(float hullDamage, float shieldDamage) {
    if (IsProtected()) return;
    if (KedoCast<GameObject>(GetOwner()) && !MultiplayerManager::IsEnabled()) {
        int r = RelationToPlayer();
        const int d = CurrentDifficulty();
        // Turns r into who is favoured: 1 takes less, -1 takes more. On easy it stays, so friends
        // get 0.875; on hard the sign flips, so friends get 1.125.
        if (d == kNormal)
            r = 0;
        else if (d == kHard)
            r = -r;
        const float scale = r == -1 ? 1.125f : r == 1 ? 0.875f : 1.0f;
        hullDamage *= scale;
        shieldDamage *= scale;
    }
    shield = std::max(shield - shieldDamage, 0.0f);
    hull -= hullDamage;
    if (hull < 0.0f) Explode();
}

bool StatusData::IsEnoughAmmo(int kind, float amount, bool exact) const {
    if (IsLocalPlayers() && Switch(sIsUnlimitedAmmo)) return true;
    if (kind < 0 || kind >= kAmmoKinds) return false;
    // Holding 5 with a minimum of 10, a request for 1 fails unless exact is set.
    return ammo[kind] >= (exact ? amount : std::max(amount, minAmmo[kind]));
}

void StatusData::SpendAmmo(int kind, float amount) {
    if (IsLocalPlayers() && Switch(sIsUnlimitedAmmo)) return;
    if (kind < 0 || kind >= kAmmoKinds) return;
    ammo[kind] -= amount;
}

void StatusData::Update(float dt) {
    if (invincibleTime > 0.0f) invincibleTime -= dt;
    shield = std::min(shield + dt * shieldRate, maxShield);
    // Only the upper end is limited, so ammunition driven below 0 climbs back at its normal rate.
    for (int k = 0; k < kAmmoKinds; ++k) ammo[k] = std::min(ammo[k] + dt * ammoRate[k], maxAmmo[k]);
}

void StatusData::Explode() {
    if (exploded) return;
    // Set before anything else runs, so a call made during the death itself returns at once, and a
    // unit already dead still counts as exploded.
    exploded = true;
    KedoObject* owner = GetOwner();
    if (!owner || !owner->IsLive()) return;
    GameObject* object = KedoCast<GameObject>(owner);
    EventTrace::Explode(object);
    if (!object) {
        DestructionData::RemoveAtOnce(owner);
        return;
    }
    // The turret and weapon parts the unit's controller drives stop moving and firing.
    if (auto* controller = KedoCast<Controller>(object->GetUserData(Controller::kUserDataId))) {
        for (auto* node = controller->GetOutputs().GetFirst(); node; node = node->Next()) {
            KedoObject* part = node->GetValue()->GetObject();
            // The unit itself may be among the outputs; it is left whole for the death handling
            // below.
            if (!part || part == object) continue;
            PhysicsManager::Get()->RemoveChild(part, object);
            part->AttachTransform(nullptr);
        }
    }
    if (DestructionData* destruction = DestructionData::Get(object))
        destruction->StartDeath(object);
    else
        DestructionData::RemoveAtOnce(object);
}

void StatusData::ReadKeys(const KedoFile& file, StatusDesc& s) {
    auto read = [&file](const char* key, float* out) {
        file.ReadSectionToken("[Status]", key, " = %f", out);
    };
    read("maxHull", &s.maxHull);
    read("maxShield", &s.maxShield);
    read("addShield", &s.shieldRate);
    read("minAmmoPrimary", &s.minAmmo[0]);
    read("maxAmmoPrimary", &s.maxAmmo[0]);
    read("addAmmoPrimary", &s.ammoRate[0]);
    // This default must follow the maximum's lookup and precede the start's; it replaces any start
    // value the description already held.
    s.startAmmo[0] = s.maxAmmo[0];
    read("startAmmoPrimary", &s.startAmmo[0]);
    read("minAmmoSecondary", &s.minAmmo[1]);
    read("maxAmmoSecondary", &s.maxAmmo[1]);
    read("addAmmoSecondary", &s.ammoRate[1]);
    read("minAmmoSpecial", &s.minAmmo[2]);
    read("maxAmmoSpecial", &s.maxAmmo[2]);
    read("addAmmoSpecial", &s.ammoRate[2]);
    // The ammunition keys without a kind in their name are the secondary kind's.
    read("minAmmo", &s.minAmmo[1]);
    read("maxAmmo", &s.maxAmmo[1]);
    read("addAmmo", &s.ammoRate[1]);
    // Set only now because maxAmmo may have replaced maxAmmoSecondary: with 4, then 9, and no
    // start key, the start is 9.
    s.startAmmo[1] = s.maxAmmo[1];
    read("startAmmoSecondary", &s.startAmmo[1]);
    read("startAmmo", &s.startAmmo[1]);
    // A vehicle's boost and a hero's force are the special kind.
    read("minBoost", &s.minAmmo[2]);
    read("maxBoost", &s.maxAmmo[2]);
    read("addBoost", &s.ammoRate[2]);
    read("minForce", &s.minAmmo[2]);
    read("maxForce", &s.maxAmmo[2]);
    read("addForce", &s.ammoRate[2]);
    // Waits for the boost and force maxima for the same reason.
    s.startAmmo[2] = s.maxAmmo[2];
    read("startAmmoSpecial", &s.startAmmo[2]);
    read("startBoost", &s.startAmmo[2]);
    read("startForce", &s.startAmmo[2]);
}

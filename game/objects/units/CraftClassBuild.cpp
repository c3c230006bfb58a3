// Building a unit of a craft class: the object from the class's template, its craft physics and
// controller, the turrets and their controllers, the weapons mounted on the hardpoints with their
// recoil parts, and the movement effects. CraftClass.cpp reads the class file.
#include "game/objects/units/CraftClass.h"

#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/environment/Antenna.h"
#include "game/environment/particles/MovementEffect.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/AnimTurretPhysics.h"
#include "game/objects/units/CraftPhysics.h"
#include "game/weapons/RecoilPhysics.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

namespace {

// Builds a unit by taking the generic object and fitting it out from the names stored in its
// class. Each name is looked up in the unit's own tree, and a part whose node is missing is
// skipped. The order of the steps counts: the unit's controller is settled first, turret
// controllers then replace nodes, turrets and recoil parts attach to the resulting tree, and
// weapons come after them because their fire points search upwards for both. Controllers drive the
// parts through output ports, and PhysicsManager is told of each part along with the unit it
// belongs to.
KedoObject* FindIn(KedoObject* root, unsigned int crc) {
    return root && crc ? static_cast<KedoObject*>(root->Find(crc)) : nullptr;
}

// Reads the same user data slot that Build empties and refills for a player, so after that swap it
// finds the player's controller.
Controller* GetController(const KedoObject* node) {
    return node ? KedoCast<Controller>(node->GetUserData(Controller::kUserDataId)) : nullptr;
}

} // namespace

GameObject* CraftClass::Build(const GameObjectDescriptor& desc) const {
    GameObject* unit = GameObjectClass::Build(desc);
    if (!unit) return nullptr;
    PhysicsManager* physics = PhysicsManager::Get();
    if (desc.playerIndex >= 0) {
        if (gameSimWorld) gameSimWorld->SetPlayer(unit, desc.playerIndex);
        // The lookup comes before the removal, so if no player factory is registered the unit
        // keeps the controller it got from its class.
        if (Controller* player = ControllerLoader::FindItem(kPlayerControllerName, unit, &aiParams)) {
            unit->RemoveUserData(Controller::kUserDataId);
            unit->AttachUserData(player);
            player->Release();
        }
    }
    KedoObject* eye = FindIn(unit, eyePoint);
    // A unit without a node of that name looks out from its own root, so the eye node is set
    // either way.
    unit->SetEyeNode(eye ? eye : unit);

    EquipUnit(unit, statusDesc, destructionData);

    // Fetched only now because the player branch above may have replaced the controller.
    Controller* controller = GetController(unit);
    Physics* body = unit->GetPhysics();
    if (controller) {
        // The body takes output 0. Turret controllers and turrets are added later at the current
        // output count, so they do not displace it.
        if (body) controller->SetOutputPort(&body->GetInputPort(), 0);
        physics->AddControl(controller, unit);
    }
    BuildTurretControllers(unit, controller);
    BuildTurrets(unit);
    // Recoil parts must be in place before MountWeapons, which finds them by climbing from each
    // fire point and connects them to the weapon.
    for (int i = 0; i < kMaxRecoils; ++i) {
        KedoObject* node = FindIn(unit, recoilNodes[i]);
        if (!node) continue;
        auto* recoil = new (true) RecoilPhysics(node, recoilDescs[i], *this);
        node->AttachTransform(recoil);
        recoil->Release();
        physics->AddChild(node, unit);
    }
    MountWeapons(unit);
    StartEffects(unit);
    for (int i = 0; i < kMaxAntennas; ++i) {
        KedoObject* node = FindIn(unit, antennaNodes[i]);
        KedoObject* parent = node ? node->GetParent() : nullptr;
        if (!parent) continue;
        // Copied by value before the node is detached, since detaching may free the node. The
        // antenna then takes the node's place under the same parent, and a node without a parent
        // is skipped.
        const KedoMatrix mount = node->GetObjectMatrix();
        auto* antenna = new (false) Antenna(antennaNodes[i], antennaLengths[i], &mount);
        node->Detach();
        antenna->Attach(parent);
        antenna->Release();
    }
    return unit;
}

// Puts an entity in place of each control node and gives it a turret controller. This has to run
// before BuildTurrets: the entity keeps the node's name, so the turret is found on the entity and
// its upward search meets this controller.
void CraftClass::BuildTurretControllers(GameObject* unit, Controller* controller) const {
    for (int i = 0; i < kMaxControls; ++i) {
        KedoObject* node = FindIn(unit, controlNodes[i]);
        // Node names are recorded as they are read, so the name of a node found by it is known.
        const char* name = node ? InvertCRC(node->GetNameCRC()) : nullptr;
        if (!name || !node->GetParent()) continue;
        // The turret's node becomes an entity of its own, which can carry the controller.
        auto* entity = new (true) KedoEntity;
        entity->SetName(name);
        entity->SetRotation(node->GetRotation());
        entity->SetPosition(node->GetPosition());
        entity->AttachGeometry(node->GetGeometry());
        if (KedoTransform* transform = node->GetTransform()) {
            // The clone is made for the new entity instead of sharing the node's transform. Once
            // attached, the entity holds it and the reference from cloning is returned.
            KedoTransform* copy = transform->CreateClone(entity, true);
            entity->AttachTransform(copy);
            if (copy) copy->Release();
        }
        // The skeleton's effectors hold their nodes unreferenced: the one bound to the node being
        // replaced follows it to the entity, or it would pose a freed node.
        auto* body = KedoCast<CraftPhysics>(unit->GetTransform());
        if (KedoMultiChannelSkeleton* skeleton = body ? body->GetSkeleton() : nullptr) {
            for (int e = 0; e < skeleton->GetEffectorCount(); ++e) {
                if (skeleton->GetEffector(e).object == node) skeleton->GetEffector(e).object = entity;
            }
        }
        // From here on the old node must not be used, as the tree may have held its last
        // reference. Everything needed from it has been copied above.
        node->ReplaceNode(entity);
        auto* turret = new (true) TurretController(entity, -1, controlDescs[i]);
        entity->AttachUserData(turret);
        turret->Release();
        // Using the current count as the index appends the port: with only the body on output 0,
        // the first turret controller gets output 1 and the second output 2.
        if (controller) controller->SetOutputPort(&turret->GetPort(), unsigned(controller->GetOutputCount()));
        PhysicsManager::Get()->AddControl(turret, unit);
        entity->Release();
    }
}

void CraftClass::BuildTurrets(GameObject* unit) const {
    auto* unitBody = KedoCast<CraftPhysics>(unit->GetTransform());
    for (int i = 0; i < kMaxTurrets; ++i) {
        KedoObject* node = FindIn(unit, turretNodes[i]);
        if (!node) continue;
        TurretPhysics* turret;
        // Both names are needed for an animated turret; with only one of them the plain kind is
        // made. If the names are given but the node or the animation is not found, the turret is
        // still of the animated kind but gets no animation.
        if (turretAnimNodes[i] && turretAnims[i]) {
            auto* animated = new (true) AnimTurretPhysics(node, turretDescs[i], *this);
            KedoObject* animNode = FindIn(unit, turretAnimNodes[i]);
            KedoAnimation* animation =
                const_cast<CraftClass*>(this)->GetAnimations().FindItem(int(turretAnims[i]));
            KedoMultiChannelSkeleton* skeleton = unitBody ? unitBody->GetSkeleton() : nullptr;
            if (animNode && animation) {
                KedoEffectorChannel* channel = nullptr;
                if (skeleton) {
                    // Turret animations play on a channel of their own where the skeleton has one,
                    // otherwise on its primary channel. Weapons choose theirs in the same way
                    // under another name.
                    channel = skeleton->FindChannel(CalcStrID("Aim", 0));
                    if (!channel) channel = &skeleton->GetPrimaryChannel();
                }
                animated->SetAnimation(animNode, skeleton, channel, animation, GetGeometryScale());
            }
            if (KedoObject* aim = FindIn(unit, turretAimNodes[i])) animated->CalcAimAngles(aim);
            animated->SetToPoseIndex(4);
            turret = animated;
        } else {
            turret = new (true) TurretPhysics(node, turretDescs[i], *this);
        }
        turret->ownerUnit = unit;
        node->AttachTransform(turret);
        // The climb starts at the turret's own node and stops at the first controller, so an
        // entity from BuildTurretControllers comes before the unit's controller higher up. Without
        // the break, several controllers would drive the same turret.
        for (KedoObject* up = node; up; up = up->GetParent()) {
            if (Controller* c = GetController(up)) {
                c->SetOutputPort(&turret->GetInputPort(), unsigned(c->GetOutputCount()));
                break;
            }
        }
        if (unit->GetObjectFlags() & OBJECT_FLAG_STRAFETARGET) {
            // A turret on a strafing turret leaves the strafing to the one below it.
            bool below = false;
            // Only transforms already attached are seen here, so a turret that carries another
            // needs the lower slot number; otherwise its strafe flag is not yet set when the upper
            // one looks.
            for (KedoObject* up = node->GetParent(); up && !below; up = up->GetParent()) {
                KedoTransform* t = up->GetTransform();
                below = t && t->GetTypeID() == TurretPhysics::rtti && static_cast<TurretPhysics*>(t)->strafe;
            }
            turret->strafe = !below;
        }
        turret->leveling = (unit->GetObjectFlags() & OBJECT_FLAG_APPLYLEVELING) != 0;
        turret->Release();
        PhysicsManager::Get()->AddChild(node, unit);
    }
}

// Each weapon is an object of its own, built from its own class and hung under the hardpoint. A
// slot with no class or no matching node mounts nothing. The weapon is given the unit's team and
// sequence number, which tie it to its owner.
void CraftClass::MountWeapons(GameObject* unit) const {
    auto* unitBody = KedoCast<CraftPhysics>(unit->GetTransform());
    KedoMultiChannelSkeleton* skeleton = unitBody ? unitBody->GetSkeleton() : nullptr;
    KedoEffectorChannel* channel = nullptr;
    if (skeleton) {
        channel = skeleton->FindChannel(CalcStrID("Weapon", 0));
        if (!channel) channel = &skeleton->GetPrimaryChannel();
    }
    for (int i = 0; i < kMaxWeapons; ++i) {
        WeaponClass* weapon = weaponClasses[i];
        KedoObject* hardpoint = weapon ? FindIn(unit, weaponHardpoints[i]) : nullptr;
        if (!hardpoint) continue;
        GameObjectDescriptor desc;
        desc.team = unit->GetTeam();
        desc.classFileCrc = weapon->GetNameCRC();
        desc.cls = weapon;
        desc.ownerSeq = unit->GetSeqNo();
        GameObject* mounted = weapon->Build(desc);
        if (!mounted) continue;
        mounted->Attach(hardpoint);
        if (auto* body = KedoCast<WeaponPhysics>(mounted->GetTransform())) {
            for (int j = 0; j < kMaxFirePoints; ++j) {
                KedoObject* animNode = weaponAnimNodes[i][j] ? FindIn(unit, weaponAnimNodes[i][j]) : nullptr;
                KedoAnimation* animation =
                    weaponAnims[i][j]
                        ? const_cast<CraftClass*>(this)->GetAnimations().FindItem(int(weaponAnims[i][j]))
                        : nullptr;
                if (animNode && animation)
                    body->SetAnimation(j, skeleton, channel, animation, animNode, GetGeometryScale());
                KedoObject* point = weaponFirePoints[i][j] ? FindIn(unit, weaponFirePoints[i][j]) : nullptr;
                // A missing or refused fire point is skipped whole, so no turret above it hears of
                // it either.
                if (!point || !body->AddFirePoint(point)) continue;
                // The climb goes on to the root, so with one turret on top of another both learn
                // of the fire point. A turret keeps the class of the first weapon that reaches it.
                for (KedoObject* up = point; up; up = up->GetParent()) {
                    KedoTransform* part = up->GetTransform();
                    if (auto* turret = KedoCast<TurretPhysics>(part)) {
                        if (!turret->weaponClass) turret->weaponClass = weapon;
                        turret->AddFirePoint(point);
                    } else if (auto* recoil = KedoCast<RecoilPhysics>(part)) {
                        // The index is that of the point just added, not j: if the node for slot 0
                        // is missing and slot 1 succeeds, the port belongs to fire point 0.
                        body->SetRecoilPort(body->GetFirePointCount() - 1, &recoil->GetInputPort());
                    }
                }
            }
            // A weapon with no controller above its hardpoint is bound nowhere and never fires.
            body->BindController(hardpoint);
            body->SetOwningUnit(unit);
            body->triggerGroup = weaponTriggerGroups[i];
            body->SetCycle(weaponCycleCounts[i], weaponCycleIndexes[i]);
        }
        PhysicsManager::Get()->AddChild(mounted, unit);
        mounted->Release();
    }
}

// Starts the generic effect list of the class, not the ground, damage and impact effects that
// ReadEffects stores separately.
void CraftClass::StartEffects(GameObject* unit) const {
    for (int i = 0; i < GetEffectCount(); ++i) {
        ParticleEmitterDesc* emitter = GetEffectEmitter(i);
        KedoObject* node = emitter ? FindIn(unit, GetEffectNode(i)) : nullptr;
        if (!node) continue;
        const KedoVector3 origin(0.0f, 0.0f, 0.0f);
        ParticleEmitterObject* effect;
        // Two zeros ask for a plain emitter on the node. One value other than zero is enough to
        // choose a movement effect, which is given both.
        if (GetEffectValueA(i) == 0.0f && GetEffectValueB(i) == 0.0f)
            effect =
                ParticleManager::CreateObjectHandled(KedoQuaternion(), origin, emitter, node, true, true);
        else
            effect = MovementEffect::Create(KedoQuaternion(), origin, node, emitter, GetEffectValueA(i),
                                            GetEffectValueB(i));
        // Creation can fail and give null. Otherwise the caller's reference is returned here, as
        // nothing in this method keeps the effect.
        if (effect) effect->Release();
    }
}

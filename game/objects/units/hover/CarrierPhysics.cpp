/*
 * Carries cargo under a flyer and sets it down again. AttachCargo freezes a unit, takes a
 * reference and raises the carrier's rest heights; UpdateCargo then re-places it after each
 * kinematics step. Landing and Kill both end in DropAll, which undoes the attachment entry by
 * entry and puts back the rest heights saved at construction.
 */
#include "game/objects/units/hover/CarrierPhysics.h"

#include "engine/core/KedoSphere.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/app/ControlChannels.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/hover/CarrierClass.h"

#include <cmath>

KEDO_TYPE_DEFINE(CarrierPhysics);

namespace {

constexpr unsigned int kChannelLand = ControlChannel::kLand;

// Where a node sits in its object's frame; the object itself for no node.
KedoMatrix Relative(const KedoObject* node, const KedoObject* object) {
    return node && node != object ? node->GetWorldMatrix(object) : identityMatrix;
}

} // namespace

// The base is built before the saved heights are read, so they hold the flyer's own values,
// without cargo.
CarrierPhysics::CarrierPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const CarrierClass& cls)
    : FlyerPhysics(owner, desc, cls), mSavedTerrainRest(mTerrainRest), mSavedObjectRest(mObjectRest) {
    if (cls.dropoffSound) mDropoffSound = cls.dropoffSound->Instance(cls, owner);
}

CarrierPhysics::CarrierPhysics(const CarrierPhysics& other, KedoObject* owner)
    : FlyerPhysics(other, owner), mSavedTerrainRest(mTerrainRest), mSavedObjectRest(mObjectRest) {
    // Cargo is never copied.
    if (other.mDropoffSound) mDropoffSound = other.mDropoffSound->CreateClone(owner);
}

CarrierPhysics::~CarrierPhysics() {
    // Kill comes first because setting cargo down still plays the drop-off sound.
    Kill();
    if (mDropoffSound) mDropoffSound->Release();
    mDropoffSound = nullptr;
    for (CargoData& entry : mCargo)
        if (entry.cargo) entry.cargo->Release();
    mCargo.clear();
}

KedoTransform* CarrierPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) CarrierPhysics(*this, owner);
}

void CarrierPhysics::AttachCargo(KedoObject* carrierNode, GameObject* cargo, KedoObject* cargoNode,
                                 bool destroyWithCarrier) {
    if (!cargo) return;
    Physics* body = cargo->GetPhysics();
    CargoData entry;
    entry.carrierNode = carrierNode;
    entry.cargo = cargo;
    entry.cargoNode = cargoNode;
    entry.destroyWithCarrier = destroyWithCarrier;
    // Read before the flag is cleared below, or DropHead could not tell what to restore.
    entry.wasRecipient = body && (body->GetFlags() & KedoTransform::kCollidable) != 0;
    mCargo.push_back(entry);
    PhysicsManager::Get()->SetFrozenFlag(cargo, true);
    if (body) body->SetFlags(body->GetFlags() & ~KedoTransform::kCollidable);
    cargo->AddRef();

    // The cargo's pose under the carrier, and the carrier's rest heights raised to land on it.
    const KedoMatrix C = Relative(cargoNode, cargo).Inverse() * Relative(carrierNode, GetOwner());
    const KedoVector4 d = cargo->GetDimensions();
    KedoVector3 size(d.x, d.y, d.z);
    KedoMatrix box = identityMatrix;
    if (const KedoCollision* shape = cargo->GetCollision()) {
        const KedoSphere& sphere = shape->GetSphere();
        size = sphere.size;
        box = sphere;
    }
    // Example without rotation or collision shape: carrier node at y -1, cargo node at y 0.5,
    // dimensions (2, 0.8, 2). C puts the cargo at y -1.5, so below is max(2.3, 2.304) = 2.304, and
    // the object rest needs about 1.477 + 1.5 = 2.977. Taking the max with the current heights
    // lets the deepest of several cargos decide.
    const float centreY = (box * C).position.y;
    const float below = max(d.y - C.position.y, 1.005f * size.y - centreY);
    mTerrainRest = max(mTerrainRest, below);
    mObjectRest = max(mObjectRest, max(below, 0.5f * 1.005f * std::sqrt(DotProduct(size, size)) - centreY));
}

void CarrierPhysics::UpdateCargo() {
    // The index stays put after an erase, since the next entry slides into its place.
    for (size_t i = 0; i < mCargo.size();) {
        CargoData& entry = mCargo[i];
        if (!entry.cargo->IsLive()) {
            // Gone while carried: let go of it quietly.
            entry.cargo->Release();
            mCargo.erase(mCargo.begin() + std::ptrdiff_t(i));
            continue;
        }
        const KedoMatrix node =
            entry.carrierNode ? entry.carrierNode->GetWorldMatrix() : GetOwner()->GetObjectMatrix();
        // The same product as in AttachCargo, but in world space: undoing the cargo node's offset
        // brings that node exactly onto the carrier's.
        entry.cargo->SetObjectMatrix(Relative(entry.cargoNode, entry.cargo).Inverse() * node);
        ++i;
    }
}

// Needs a non-empty list, which DropAll's loop ensures.
void CarrierPhysics::DropHead() {
    const CargoData entry = mCargo.front();
    if (mDropoffSound) mDropoffSound->Play(false, 1.0f);
    PhysicsManager::Get()->SetFrozenFlag(entry.cargo, false);
    if (Physics* body = entry.cargo->GetPhysics()) {
        // Starts from the current flags, so other bits changed during the carry survive and only
        // the collision bit returns to its earlier value.
        const uint32_t flags = body->GetFlags() & ~KedoTransform::kCollidable;
        body->SetFlags(entry.wasRecipient ? flags | KedoTransform::kCollidable : flags);
        // A carried flyer is told to land, so that it settles rather than falls.
        body->GetInputPort().Push(kChannelLand, MessagePort::Value(1u), false);
    }
    // Released last, as this may be the final reference to the cargo.
    entry.cargo->Release();
    mCargo.erase(mCargo.begin());
}

void CarrierPhysics::DropAll() {
    while (!mCargo.empty()) DropHead();
    mTerrainRest = mSavedTerrainRest;
    mObjectRest = mSavedObjectRest;
}

void CarrierPhysics::ApplyDynamics(float dt) {
    FlyerPhysics::ApplyDynamics(dt);
    // Tested after the flyer's step, so the landed state is the one that step left.
    if (mState == FlyerDynamics::kLanded && !mCargo.empty()) DropAll();
}

void CarrierPhysics::ApplyKinematics(float dt) {
    FlyerPhysics::ApplyKinematics(dt);
    // Runs after the flyer's kinematics so that cargo follows the carrier's pose of this step, not
    // the previous one.
    UpdateCargo();
}

void CarrierPhysics::Kill() {
    // Hulls are set before DropAll, which empties the list and gives up the references. A second
    // Kill, such as the destructor's, finds no entries.
    for (const CargoData& entry : mCargo) {
        if (!entry.destroyWithCarrier) continue;
        // Cargo that goes down with the carrier should have status data; one without it is still
        // set down below rather than left frozen in the air.
        if (StatusData* status = StatusData::Get(entry.cargo)) status->SetHull(-1.0f);
    }
    DropAll();
    FlyerPhysics::Kill();
}

void CarrierPhysics::UpdateSounds() {
    if (mDropoffSound) {
        if (mDropoffSound->IsPlaying())
            mDropoffSound->Update();
        else
            mDropoffSound->Kill();
    }
    FlyerPhysics::UpdateSounds();
}

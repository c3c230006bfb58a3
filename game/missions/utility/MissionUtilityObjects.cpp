// The script API's object creation, movement and removal.
#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/Controller.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/WaveManager.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/CraftClass.h"
#include "game/views/ViewManager.h"

namespace {

// Creates, moves and removes units for mission scripts, which know them by handle, with 0 for no
// object. Most creation calls reduce a path point, vector, matrix or part of a unit to a rotation
// and position and pass these to CreateObjectInternal; CreateObjectWithOffset builds on its own. A
// transform given by a script places the object's last direct child, so creation and movement both
// work back to the object's own transform. Changing the player also swaps controllers, handing the
// output ports from the old one to the new.
constexpr float kDropDepth = 1024.0f;

// The last of the node's direct children: transforms handed to the calls place this node.
const KedoObject* ReferenceNode(const KedoObject* object) {
    KedoBaseNode* node = object ? object->GetChildNode() : nullptr;
    // An object without children has no reference node, and callers then use the given transform
    // unchanged.
    if (!node) return nullptr;
    while (KedoBaseNode* next = node->GetSiblingNode()) node = next;
    return static_cast<const KedoObject*>(node);
}

// The object's transform that puts its reference node at m.
KedoMatrix UndoReferenceNode(const KedoObject* object, const KedoMatrix& m) {
    const KedoObject* reference = ReferenceNode(object);
    // A child's matrix times its parent's gives its world place, so the parent's is the child's
    // inverse times m. With a reference node 2 above the origin and no rotation, asking for (10,
    // 5, 0) puts the object at (10, 3, 0).
    return reference ? reference->GetObjectMatrix().Inverse() * m : m;
}

bool IsKindOf(const GameObjectClass* cls, const char* kind) {
    return cls->IsTypeID(CalcLowerCRC(kind, 0));
}

// A positive drop forces the object to the ground and 0 forbids it. A negative one leaves it to
// the class: flyers and explosions stay where they are put, others drop.
bool DropsToGround(const GameObjectClass* cls, int drop) {
    if (drop > 0) return true;
    if (drop == 0) return false;
    return !IsKindOf(cls, "FlyerClass") && !IsKindOf(cls, "ExplosionClass");
}

// Fills in what does not depend on the place. The caller must still set the orientation and
// position before building.
void Fill(GameObjectDescriptor& desc, GameObjectClass* cls, const char* label, int team, int player,
          unsigned int sequence) {
    desc.cls = cls;
    desc.team = team;
    desc.name = CalcStrID(label ? label : "", 0);
    desc.seqNo = sequence;
    desc.playerIndex = player;
}

unsigned int NewSequence() {
    return gameSimWorld ? gameSimWorld->GetObjectList().TakeSequence() : 0;
}

// Builds and returns the handle; the build reference is dropped (the registry keeps its own).
int BuildObject(const GameObjectDescriptor& desc) {
    GameObject* object = desc.cls->Build(desc);
    if (!object) return 0;
    // Read before the release, after which this function no longer has a claim on the object.
    const int handle = int(object->GetSeqNo());
    object->Release();
    return handle;
}

KedoQuaternion ToQuaternion(const Quat& q) {
    return KedoQuaternion(q.x, q.y, q.z, q.w);
}

// The world transform of the object's node of that name, or of the object itself.
bool PartTransform(int handle, const char* part, KedoMatrix& out) {
    const GameObject* object = MissionUtility::GetPointer(handle);
    if (!object) return false;
    const KedoBaseNode* node = part ? object->Find(CalcLowerCRC(part, 0)) : nullptr;
    NameAudit::AskPartOf(object, part, node != nullptr);
    // An unknown part falls back to the whole object's transform, so the call fails only when the
    // handle itself leads to nothing.
    out = node ? static_cast<const KedoObject*>(node)->GetWorldMatrix() : object->GetWorldMatrix();
    return true;
}

KedoVector3 Translation(const KedoMatrix& m) {
    return KedoVector3(m.position.x, m.position.y, m.position.z);
}

// Replaces the unit's controller by a new one, which takes over the old one's output ports (in
// ascending port id) and is registered with the physics manager. A unit without a controller just
// gets the new one.
void SwapController(GameObject* unit, Controller* fresh) {
    Controller* old = MissionUtility::GetController(unit);
    if (old) {
        // Keeps the old controller alive through the swap: its landing controller is still read
        // after the physics manager has let it go. The matching release comes last.
        old->AddRef();
        // The ports must be copied while the old controller is still at hand, since the new one
        // starts without them.
        for (auto* node = old->GetOutputs().GetFirst(); node; node = node->Next()) {
            fresh->SetOutputPort(node->GetValue(), node->GetKey());
        }
        PhysicsManager::Get()->RemoveControl(old, unit);
        fresh->SetLandingController(old->GetLandingController());
    }
    unit->AttachUserData(fresh);
    PhysicsManager::Get()->AddControl(fresh, unit);
    if (old) old->Release();
}

} // namespace

// Returns 0 for a null or unknown class name and for a failed build. The steps run in order: find
// the class, correct for the reference node, drop to the ground, then build, so the ray starts
// from the corrected position.
int MissionUtility::CreateObjectInternal(const char* config, const KedoQuaternion& q, const KedoVector3& p,
                                         const char* label, int team, int player, int sequence, int drop) {
    GameObjectClass* cls = config ? GameObjectClass::Find(config) : nullptr;
    if (config) NameAudit::Ask(NameAudit::kClass, config, cls != nullptr);
    if (!cls) return 0;
    GameObjectDescriptor desc(config);
    // A sequence of -1 asks the world's object list for a fresh number; another value is used as
    // it stands.
    Fill(desc, cls, label, team, player, sequence == -1 ? NewSequence() : unsigned(sequence));
    KedoMatrix m(q, p);
    // A class without a mesh is placed as given, with no dimension term in its drop.
    const GameObject* mesh = cls->GetMesh();
    if (mesh) m = UndoReferenceNode(mesh, m);
    desc.orientation = KedoQuaternion(m);
    desc.position = Translation(m);
    if (DropsToGround(cls, drop)) {
        const KedoVector3 from = desc.position;
        const KedoVector3 to(from.x, from.y - kDropDepth, from.z);
        KedoObject* hit = nullptr;
        KedoVector3 normal(0.0f, 0.0f, 0.0f);
        // The result is the fraction of the ray covered before the hit, so 0.25 of the 1024 units
        // means the ground is 256 below.
        const float t = PhysicsManager::Get()->RayHit(nullptr, &hit, from, to, normal);
        // With no ground in reach the position stays as given, without the height terms either.
        if (t < 1.0f) {
            desc.position.y -= kDropDepth * t;
            // Lifts the object off the hit point by its own size. From a height of 300 with a hit
            // at 0.25, a dimension of 2 and an offset of 0.5, the result is 300 - 256 + 2 + 0.5 =
            // 46.5.
            if (mesh) desc.position.y += mesh->GetDimensions().y;
            desc.position.y += cls->GetHeightOffset();
        }
    }
    return BuildObject(desc);
}

int MissionUtility::CreateObject(const char* config, const char* path, const char* label, int team,
                                 int player, int drop) {
    const PathPoint* point = ScriptPoints::FindPoint(path, 0);
    if (!point) return 0;
    // Uses point 0 and a default rotation; the orientation stored in the point plays no part.
    // CreateObjectWithRotation is the call that applies it.
    return CreateObjectInternal(config, KedoQuaternion(), point->position, label, team, player, -1, drop);
}

int MissionUtility::CreateObject(const char* config, const char* path, int n, const char* label, int team,
                                 int player, Quat q, int drop) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return 0;
    return CreateObjectInternal(config, ToQuaternion(q), point->position, label, team, player, -1, drop);
}

int MissionUtility::CreateObjectWithRotation(const char* config, const char* path, int n, const char* label,
                                             int team, int player, int drop) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return 0;
    return CreateObjectInternal(config, point->orientation, point->position, label, team, player, -1, drop);
}

int MissionUtility::CreateObject(const char* config, const Vector& v, const char* label, int team, int player,
                                 Quat q, int drop) {
    return CreateObjectInternal(config, ToQuaternion(q), KedoVector3(v.x, v.y, v.z), label, team, player, -1,
                                drop);
}

int MissionUtility::CreateObject(const char* config, const Matrix& m, const char* label, int team, int player,
                                 int drop) {
    const KedoMatrix km = Convert(m);
    return CreateObjectInternal(config, KedoQuaternion(km), Translation(km), label, team, player, -1, drop);
}

int MissionUtility::CreateObject(const char* config, int handle, const char* part, const char* label,
                                 int team, int player, int drop) {
    KedoMatrix m;
    // A missing part still creates the object, at the unit's own transform; a dead handle creates
    // nothing.
    if (!PartTransform(handle, part, m)) return 0;
    return CreateObjectInternal(config, KedoQuaternion(m), Translation(m), label, team, player, -1, drop);
}

int MissionUtility::CreateObjectSnap(const char* config, int handle, const char* part, const char* label,
                                     int team, int player) {
    // Created with a drop of 0, so the ground search does not move it away from the part before it
    // is snapped.
    const int created = CreateObject(config, handle, part, label, team, player, 0);
    const GameObject* target = GetPointer(handle);
    KedoBaseNode* node = target && part ? target->Find(CalcLowerCRC(part, 0)) : nullptr;
    // The object is snapped onto the part when that is found, otherwise onto the whole target.
    KedoObject* onto = node ? static_cast<KedoObject*>(node) : const_cast<GameObject*>(target);
    if (GameObject* object = GetPointer(created)) PhysicsManager::Get()->SnapOnto(object, onto);
    return created;
}

// Places the new object so that its last child coincides with the last child of the reference. The
// correction needs the built object's own child, so it is first built at the reference's transform
// and moved afterwards.
int MissionUtility::CreateObjectWithOffset(const char* config, const KedoObject* reference, const char* label,
                                           int team, int player) {
    GameObjectClass* cls = config ? GameObjectClass::Find(config) : nullptr;
    if (!cls || !reference) return 0;
    GameObjectDescriptor desc(config);
    Fill(desc, cls, label, team, player, NewSequence());
    const KedoMatrix w = reference->GetWorldMatrix();
    desc.orientation = KedoQuaternion(w);
    desc.position = Translation(w);
    GameObject* object = cls->Build(desc);
    if (!object) return 0;
    const KedoObject* oldReference = ReferenceNode(reference);
    const KedoObject* newReference = ReferenceNode(object);
    // If either object has no children there is nothing to line up, and the new one stays at the
    // reference's transform.
    if (oldReference && newReference) {
        object->SetObjectMatrix(newReference->GetObjectMatrix().Inverse() * oldReference->GetWorldMatrix());
    }
    const int handle = int(object->GetSeqNo());
    object->Release();
    return handle;
}

void MissionUtility::MoveObject(int handle, const Matrix& matrix, bool stop) {
    GameObject* object = GetPointer(handle);
    if (!object) return;
    // The matrix is meant for the reference node, as in creation, so it is converted to the
    // object's own transform before the physics move.
    PhysicsManager::Get()->PhysicsMove(object, UndoReferenceNode(object, Convert(matrix)));
    // Without stop, this call leaves the velocity and spin alone, and a moving unit may carry on
    // from its new place.
    if (stop) {
        Physics* physics = object->GetPhysics();
        physics->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
        physics->SetOmega(KedoVector3(0.0f, 0.0f, 0.0f));
    }
}

void MissionUtility::MoveObject(int handle, const Vector& v, bool stop) {
    const GameObject* object = GetPointer(handle);
    if (!object) return;
    // Starts from the present location so that the rotation is kept; elements 12 to 14 hold the
    // translation and are the only ones replaced.
    Matrix m = GetLocation(handle);
    m.m[12] = v.x;
    m.m[13] = v.y;
    m.m[14] = v.z;
    MoveObject(handle, m, stop);
}

void MissionUtility::MoveObject(int handle, const Vector& v, Quat q, bool stop) {
    const KedoMatrix km(ToQuaternion(q), KedoVector3(v.x, v.y, v.z));
    Matrix m;
    // The flat array is filled row by row: element 13 comes from row 3, column 1, which is the y
    // of the translation.
    for (int i = 0; i < 16; ++i) m.m[i] = km(i / 4, i % 4);
    MoveObject(handle, m, stop);
}

void MissionUtility::MoveObject(int handle, const char* path, int n, bool stop) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return;
    MoveObject(handle, Vector{point->position.x, point->position.y, point->position.z}, stop);
}

void MissionUtility::MoveObjectWithRotation(int handle, const char* path, int n, bool stop) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return;
    const KedoQuaternion& r = point->orientation;
    // The script's quaternion lists w first, while the engine's constructor takes it last, so the
    // members are named one by one here.
    MoveObject(handle, Vector{point->position.x, point->position.y, point->position.z},
               Quat{r.w, r.x, r.y, r.z}, stop);
}

namespace {

// Descendants die before their parents, the node itself last.
void KillSubtree(KedoObject* node) {
    for (KedoBaseNode* child = node->GetChildNode(); child;) {
        // The next sibling is fetched before the child is killed, since the child's links may not
        // hold afterwards.
        KedoBaseNode* next = child->GetSiblingNode();
        KillSubtree(static_cast<KedoObject*>(child));
        child = next;
    }
    node->Kill();
}

} // namespace

void MissionUtility::RemoveObject(int handle) {
    if (GameObject* object = GetPointer(handle)) KillSubtree(object);
}

void MissionUtility::SetAsPlayer(int handle, int player) {
    // Only the four player slots exist; other numbers are refused.
    if (player < 0 || player > 3 || !gameSimWorld) return;
    GameObject* object = GetPointer(handle);
    if (!object) return;
    GameObject* previous = gameSimWorld->GetPlayer(player);
    // Naming the present player again does nothing, so its controller is not rebuilt.
    if (previous == object) return;
    if (previous) {
        // Back to the AI its class names; a class that names none leaves the old controller.
        const GameObjectClass* cls = previous->GetClass();
        const char* kind = nullptr;
        // Only craft classes carry an AI name, so the type is tested before the cast. The class
        // stores the name as a hash, which is turned back into text for the loader.
        if (cls && cls->IsTypeID(CraftClass::rtti))
            kind = InvertCRC(static_cast<const CraftClass*>(cls)->aiProcess);
        Controller* ai = kind ? ControllerLoader::FindItem(kind, previous, nullptr) : nullptr;
        // The former player gives up its index before the new one takes it, so two units do not
        // hold the same number. This happens even when no AI controller could be found.
        previous->SetPlayerIndex(-1);
        if (ai) {
            SwapController(previous, ai);
            // Gives up the reference from the loader; the unit has its own since the swap.
            ai->Release();
        }
    }
    object->SetPlayerIndex(player);
    EventTrace::Write("player", "%d %u", player, object->GetSeqNo());
    // If no player controller can be made, the object still becomes the player and keeps the
    // controller it had.
    if (Controller* pad = ControllerLoader::FindItem("PlayerController", object, nullptr)) {
        SwapController(object, pad);
        pad->Release();
    }
    gameSimWorld->SetPlayer(object, player);
    ViewManager::SetActiveObject(object, 0);
}

// Live objects of the class are killed before the class leaves the loader, as they still refer to
// it. An unknown name ends the call early.
void MissionUtility::EvictConfig(const char* config) {
    if (!config) return;
    ClassLoader* loader = ClassLoader::GetLoader();
    const GameObjectClass* cls = loader->FindItem(int(CalcLowerCRC(config, 0)));
    if (!cls) return;
    if (gameSimWorld) {
        const ObjectList& list = gameSimWorld->GetObjectList();
        for (auto* node = list.GetFirst(); node; node = node->Next()) {
            GameObject* object = node->GetValue()->AsObject();
            // Compares the class pointer itself, so objects of another class derived from this one
            // are left alone.
            if (object->IsLive() && object->GetClass() == cls) object->Kill();
        }
    }
    loader->EvictItem(int(CalcLowerCRC(config, 0)));
}

void MissionUtility::SetOmega(int handle, const Vector& omega) {
    if (GameObject* object = GetPointer(handle))
        object->GetPhysics()->SetOmega(KedoVector3(omega.x, omega.y, omega.z));
}

void MissionUtility::SetupImportantFlag(bool flag, KedoObject* object) {
    if (!object) return;
    PhysicsManager* physics = PhysicsManager::Get();
    // For a team the flag goes to its members and not to the team object. Empty member slots are
    // passed over.
    if (object->IsTypeID(Team::rtti)) {
        const auto* team = static_cast<const Team*>(object);
        for (int i = 0; i < team->GetMemberCount(); ++i) {
            if (GameObject* member = team->GetMember(i)) physics->SetImportantFlag(member, flag);
        }
        return;
    }
    physics->SetImportantFlag(object, flag);
}

void MissionUtility::BeginWave(const char* name) {
    const unsigned int crc = CalcStrCRC(name ? name : "", 0);
    // Asked before the wave begins, so the audit's answer reflects what the manager held at the
    // time of the call.
    if (name) NameAudit::Ask(NameAudit::kWave, name, WaveManager::Exists(crc));
    WaveManager::BeginWave(crc, name);
}

// A wave counts as spawned once the manager no longer holds it. A name that was never registered
// therefore also gives true, and the audit is what tells the two apart.
bool MissionUtility::IsWaveSpawned(const char* name) {
    const bool held = WaveManager::Exists(CalcStrCRC(name ? name : "", 0));
    if (name) NameAudit::Ask(NameAudit::kWave, name, held);
    return !held;
}

#include "game/ai/world/TurretController.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/ControlChannels.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/WeaponClass.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(TurretController);

namespace {

KedoObject* gCandidates[TurretController::kMaxCandidates];

// An enemy in range, with its direction in the turret's frame and how near the forward axis it is.
struct Scored {
    KedoObject* candidate;
    KedoVector3 position;
    KedoVector3 direction;
    float score;
};
// Below every score.
constexpr float kNoScore = -1.0e30f;

bool IsInvisible(const KedoObject* object) {
    const GameObject* g = KedoCast<GameObject>(object);
    return g && (g->GetObjectFlags() & OBJECT_FLAG_INVISIBLE) != 0;
}

KedoObject* RootOf(KedoObject* object) {
    return object ? static_cast<KedoObject*>(object->GetRoot()) : nullptr;
}

// The turret's frame, for turning many world directions into it: the turns of its chain, root
// first, each applied as GetLocalDirection applies it (so each answer is the same to the bit). The
// chain is walked once, when the first direction is asked, rather than for every enemy. A chain
// deeper than the room here is left to GetLocalDirection.
class LocalFrame {
public:
    explicit LocalFrame(const KedoObject* object_) : object(object_) {}
    KedoVector3 Direction(const KedoVector3& world) {
        if (count < 0) Collect();
        if (count == 0) return object->GetLocalDirection(world);
        KedoVector3 p = world;
        for (int i = 0; i < count; ++i) {
            const Turn& t = turns[i];
            p = KedoVector3(DotProduct(p, t.right), DotProduct(p, t.up), DotProduct(p, t.front));
        }
        return p;
    }

private:
    static constexpr int kMaxDepth = 8;
    struct Turn {
        KedoVector3 right, up, front;
    };
    void Collect() {
        const KedoObject* chain[kMaxDepth];
        int depth = 0;
        const KedoObject* above = object;
        for (; above && depth < kMaxDepth; above = above->GetParent()) chain[depth++] = above;
        count = 0;
        if (above) return;
        for (int i = depth - 1; i >= 0; --i) {
            const KedoMatrix m = chain[i]->GetObjectMatrix();
            turns[count++] = {m.right, m.up, m.front};
        }
    }

    const KedoObject* object;
    Turn turns[kMaxDepth];
    int count = -1; // not yet collected
};

} // namespace

TurretController::TurretController(KedoObject* turret, int index_, const TurretControllerDesc& desc_)
    : Controller(turret), index(index_), desc(desc_) {}

TurretController::TurretController(const TurretController& other, KedoObject* turret)
    : Controller(other, turret), index(other.index), desc(other.desc) {}

TurretController::~TurretController() {
    Hold(target, nullptr);
    Hold(interest, nullptr);
}

KedoUserData* TurretController::CreateClone(KedoObject* owner, bool sim) {
    return new (sim) TurretController(*this, owner);
}

void TurretController::Hold(KedoObject*& slot, KedoObject* object) {
    if (object == slot) return;
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

void TurretController::Kill() {
    Hold(interest, nullptr);
    Hold(target, nullptr);
    Controller::Kill();
}

KedoObject* TurretController::Unit() const {
    return RootOf(GetObject());
}

void TurretController::Update(float dt) {
    KedoObject* unit = Unit();
    if (unit) {
        // A unit that picks its own enemies bounds how far its turrets look, from now on.
        const auto* ai = KedoCast<Rv_Controller>(unit->GetUserData(Controller::kUserDataId));
        if (ai) {
            const float rangeSq = ai->GetRangeSqToConsiderEnemies();
            const float range = rangeSq > 0.0f ? std::sqrt(rangeSq) : 0.0f;
            if (range < desc.values[TurretControllerDesc::kRange])
                desc.values[TurretControllerDesc::kRange] = range;
        }
    }
    MessagePort& own = GetPort();
    unsigned int channel;
    MessagePort::Value value;
    while (own.Peek(channel, value)) {
        if (channel == 13) {
            // The port's reference goes with the pop, so the object is held first.
            const bool isObject = (own.GetHead()->tag & 0x80) != 0;
            auto* handed = isObject ? reinterpret_cast<KedoRef*>(value) : nullptr;
            KedoObject* object = handed && handed->IsLive() ? static_cast<KedoObject*>(handed) : nullptr;
            if (object) object->AddRef();
            own.Pop(channel, value);
            Hold(target, object);
            if (object) object->Release();
        } else {
            own.Pop(channel, value);
        }
    }
    if (target) {
        KedoObject* root = RootOf(target);
        const StatusData* status = StatusData::Get(root);
        if (!root || !root->IsLive() || IsInvisible(root) || (status && status->IsExploded()))
            Hold(target, nullptr);
    }
    Hold(interest, target ? target : FindInterest());

    KedoObject* aim = interest ? RootOf(interest) : nullptr;
    for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
        MessagePort* port = node->GetValue();
        if (port->GetType() == PORT_WEAPON) {
            bool fire = false;
            KedoObject* weapon = port->GetObject();
            const WeaponClass* cls = gGetWeaponClass(weapon);
            KedoCollision* shape = aim ? aim->GetCollision() : nullptr;
            if (aim && weapon && cls && shape) {
                const KedoVector3 forward = weapon->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
                const KedoVector3 from = weapon->GetWorldPosition();
                const KedoVector3 centre = aim->GetCollisionWorldPosition();
                const KedoVector3 velocity = aim->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
                const KedoVector3 lead = cls->GetLeadPosition(from, centre, velocity);
                // The line of fire in the interest's own frame, with the lead point as its origin.
                const KedoVector3 start = aim->GetLocalDirection(from - lead);
                const KedoVector3 end = start + aim->GetLocalDirection(forward * cls->GetWeaponRange());
                KedoVector3 normal;
                fire = shape->RayHit(start, end, normal) < 1.0f;
            }
            port->Push(ControlChannel::kFirePrimary, MessagePort::Value(fire ? 1 : 0), false);
            port->Push(ControlChannel::kFireSecondary, MessagePort::Value(fire ? 1 : 0), false);
            port->PushObj(ControlChannel::kTarget, interest);
        } else if (port->GetType() == PORT_TURRET) {
            port->Push(ControlChannel::kTurretFire, MessagePort::Value(1), false);
            port->PushObj(ControlChannel::kTarget, interest);
        }
    }
    Controller::Update(dt);
}

KedoObject* TurretController::FindInterest() const {
    KedoObject* turret = GetObject();
    const GameObject* unit = KedoCast<GameObject>(Unit());
    PhysicsManager* manager = PhysicsManager::Get();
    if (!turret || !unit || !manager) return nullptr;
    const KedoVector3 p0 = turret->GetWorldPosition();
    const float range = desc.values[TurretControllerDesc::kRange];
    // Only the enemies of the range's objects, in the same order: the rest were passed over.
    const int count = PhysicsQueries::GetTeamsInRange(*manager, gEnemyTeams(unit->GetTeam()), unit, p0, range,
                                                      gCandidates, kMaxCandidates);

    // The interest is the enemy nearest the forward axis (the highest score; of equal ones the first
    // listed) within the limits and in plain view. The limits and the line of sight, a long ray, are
    // asked from the highest score down until one passes, rather than of every enemy that beats
    // the best so far in list order: both choose the same enemy.
    Scored scored[kMaxCandidates];
    int n = 0;
    LocalFrame frame(turret);
    for (int i = 0; i < count; ++i) {
        KedoObject* candidate = gCandidates[i];
        if ((static_cast<const GameObject*>(candidate)->GetObjectFlags() & OBJECT_FLAG_INVISIBLE) != 0)
            continue;
        const KedoVector3 position = candidate->GetWorldPosition();
        const KedoVector3 d = position - p0;
        const float distSq = DotProduct(d, d);
        if (!(distSq < range * range) || distSq <= 0.0f) continue;
        KedoVector3 local = frame.Direction(d);
        local = local * (1.0f / std::sqrt(DotProduct(local, local)));
        const float score = local.z * local.z * local.z;
        if (!(score > kNoScore)) continue;
        scored[n++] = {candidate, position, local, score};
    }
    // Yaw limits beyond half a turn either way pass every yaw (atan2 gives none beyond pi): most
    // turrets turn all the way round.
    constexpr float kBeyondHalfTurn = 3.1416f;
    const bool fullCircle = desc.values[TurretControllerDesc::kMinYaw] < -kBeyondHalfTurn &&
                            desc.values[TurretControllerDesc::kMaxYaw] > kBeyondHalfTurn;
    // Most searches end at the first or second enemy asked, so the next best is picked out each
    // time instead of sorting them all.
    for (int left = n; left > 0; --left) {
        int best = 0;
        for (int i = 1; i < left; ++i) {
            if (scored[i].score > scored[best].score) best = i;
        }
        const Scored c = scored[best];
        // The rest keep their order, so that of equal scores the first listed still comes first.
        for (int i = best; i + 1 < left; ++i) scored[i] = scored[i + 1];
        if (fullCircle) {
            // The yaw would be no number only for a direction that is none.
            if (std::isnan(c.direction.x) || std::isnan(c.direction.z)) continue;
        } else {
            const float yaw = std::atan2(c.direction.x, c.direction.z);
            if (!(yaw > desc.values[TurretControllerDesc::kMinYaw] &&
                  yaw < desc.values[TurretControllerDesc::kMaxYaw]))
                continue;
        }
        const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -c.direction.y)));
        if (!(pitch > desc.values[TurretControllerDesc::kMinPitch] &&
              pitch < desc.values[TurretControllerDesc::kMaxPitch]))
            continue;
        KedoObject* hit = nullptr;
        KedoVector3 normal;
        manager->RayHit(unit, &hit, p0, c.position, normal);
        if (!hit || RootOf(hit) != c.candidate) continue; // something stands in the way
        return c.candidate;
    }
    return nullptr;
}

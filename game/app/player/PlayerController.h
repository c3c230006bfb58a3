// The controller of a human player's unit: each physics update it reads the player's controls from
// the current lock-step turn, works out zoom, aim, target and interest, and pushes throttle, strafe,
// pitch, steer, fire flags, interest, target and aim offset into every output port of the unit.
// Around that it runs landing manoeuvres, drops carried units, passes squad orders on, plays the
// low-health, low-shield and recharge warnings and pushes the unit back inside the world's bounds.
//
// Targeting keeps a list of the enemies that could be targeted (whole units or one of their target
// points), in the order their units were first found; each entry holds a reference on its unit. The
// locked target and its unit are referenced too; the interest is always the target or an entry's
// sub-object, so it lives as long as they do.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoPlane.h"
#include "game/app/Controller.h"

class GameObjectClass;
struct SIM_CONTROLS;

class PlayerController : public Controller {
public:
    KEDO_TYPE(PlayerController, Controller)

    struct TargetEntry {
        GameObject* root;      // referenced: the candidate unit
        KedoObject* subObject; // the unit itself or one of its target points
    };
    using TargetList = KedoVisList<TargetEntry>;

    // The view the controller asks for when its unit has been destroyed.
    static constexpr int kDeathView = 5;
    static constexpr int kMaxCandidates = 128;

    PlayerController(KedoObject* unit, int playerIndex);
    // The copy for another unit: the player, cargo and squad timers, aim offsets and lock-on carry
    // over; target, interest, latches, landing and target list start empty.
    PlayerController(const PlayerController& other, KedoObject* unit);
    ~PlayerController() override;

    bool IsPlayerDriven() const override { return true; }

    KedoUserData* CreateClone(KedoObject* unit, bool sim) override;
    using Controller::CreateClone;
    void Kill() override;
    void Update(float dt) override;
    KedoObject* GetInterest() const override { return mInterest; }
    KedoObject* GetTarget() const override { return mTarget; }
    // The player's unit obeys only landing and take-off orders.
    void SetCommand(const CmdInfo& cmd) override;
    void SetLandingController(LandingController* landing) override;
    LandingController* GetLandingController() override { return mLanding; }

    // The frame the player aims and targets from: the world matrix of the first turret port whose
    // turret the class declared a head ("headObj"), else of the unit's eye point.
    KedoMatrix AimMatrix() const;

    // ---- Targeting ----
    // The unit a target belongs to: the target itself or the nearest game object above it.
    static GameObject* RootOf(KedoObject* object);
    // Whether obj's box lies ahead of M's position, within range of it and not wholly outside any of
    // the four planes.
    static bool InsideVolume(const KedoObject* obj, const KedoMatrix& M, float range,
                             const KedoPlane* planes);
    // Four planes of the aim object's frame turned into world space by M.
    static void PlanesToWorld(const KedoPlane* local, const KedoMatrix& M, KedoPlane* world);
    bool ValidTarget(GameObject* root, const KedoObject* sub, const KedoMatrix& M, float range,
                     const KedoPlane* planes) const;
    // What of obj to aim at: obj without target points, else its nearest point inside the volume
    // and in sight; null when no point qualifies.
    KedoObject* FindSubObject(GameObject* obj, const KedoMatrix& M, float range,
                              const KedoPlane* planes) const;
    void UpdateTargetList(const KedoMatrix& M, float range);
    // The next target for a press of the lock button.
    KedoObject* FindTarget(const KedoMatrix& M);
    KedoObject* FindInterest(const KedoMatrix& M, float range, const KedoPlane* lockVolume) const;
    // priority × (π/2 − |angle of the sub-object off M's forward axis|).
    static float Score(const TargetEntry& entry, const KedoMatrix& M);
    // The class's four lock planes (KedoPlane[4]) for the zoom state; null without a class or planes.
    static const KedoPlane* LockVolumeOf(const GameObjectClass* cls, bool zoomed);

    // ---- Around the messages ----
    void CargoDrop();
    // Squad orders for the four squad buttons, at most one a second: only the first pressed of
    // regroup, break, attack and hold goes to the squad's controller, acknowledged by a reply and
    // the HUD's squad-order display when the squad has mates. In zone matches the buttons go to
    // the zone rules instead.
    void SquadCommands(bool regroup, bool breakOut, bool attack, bool hold);
    static constexpr float kSquadOrderInterval = 1.0f;
    // The multiplayer mode whose zone rules take the squad buttons.
    static constexpr int kZoneMode = 1;
    // The orders of the HUD's squad-order display.
    static constexpr int kSquadOrderAttack = 0, kSquadOrderHold = 1, kSquadOrderRegroup = 2,
                         kSquadOrderBreak = 3;
    float GetLastSquadOrder() const { return mLastSquadOrder; }
    void HealthWarning();
    void CheckBounds(float dt);

    int GetPlayerIndex() const { return mPlayerIndex; }
    const TargetList& GetTargetList() const { return mTargets; }
    float GetLastShieldWarning() const { return mLastShieldWarning; }
    bool IsShieldWarningActive() const { return mShieldWarning; }
    bool GetLowHealthLatch() const { return mLowHealthLatch; }
    bool GetRechargeLatch() const { return mRechargeLatch; }
    float GetNextCargoDrop() const { return mNextCargoDrop; }

private:
    GameObject* Unit() const;
    // The pad of this player in the current turn, unpacked; all zero without one.
    void ReadControls(SIM_CONTROLS& controls) const;
    // Zoom back to 1 for this player's views (during a landing).
    void ResetZoom();
    // The list refresh, the held target's validity, the lock button and the interest.
    void UpdateTargeting(const SIM_CONTROLS& controls, const KedoMatrix& M, float range,
                         const KedoPlane* lockVolume);
    void SetTarget(KedoObject* target);
    // Whether the line from M's position to the point meets nothing or only the root.
    bool ClearLine(const KedoMatrix& M, const KedoVector3& point, const GameObject* root) const;
    void ClearTargetList();

    int mPlayerIndex;
    KedoObject* mTarget = nullptr;     // referenced
    GameObject* mTargetRoot = nullptr; // referenced: the unit the target belongs to
    KedoObject* mInterest = nullptr;
    bool mLockLatch = false;
    bool mLowHealthLatch = false;
    float mLastShieldWarning = -100.0f;
    bool mShieldWarning = false;
    bool mRechargeLatch = true;
    float mNextCargoDrop = -100.0f;
    float mLastSquadOrder = -100.0f;
    float mAimOffsetX = 0.0f;
    float mAimOffsetY = 0.0f;
    KedoObject* mLockOnTarget = nullptr;
    float mLockFactor = 0.0f;
    LandingController* mLanding = nullptr; // referenced
    TargetList mTargets;
};

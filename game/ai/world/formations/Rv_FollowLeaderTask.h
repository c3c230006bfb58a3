// The task of a formation flock's follower: it brings the unit to the slot its flock's controller
// stores for it every step and keeps it there while the leader moves. From far away it slides
// straight at the slot (planning a path when the straight way is blocked), near the slot it matches
// the leader's velocity, and a follower lagging out of the player's sight is popped onto its slot.
// It aims and fires at enemies all the while, and never finishes by itself.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "game/ai/world/tasks/Rv_Task.h"

class FormationFlockCtrl;

class Rv_FollowLeaderTask : public Rv_Task {
public:
    explicit Rv_FollowLeaderTask(Rv_Controller* owner);
    ~Rv_FollowLeaderTask() override;

    // Seconds between the out-of-sight checks: long for a computer-driven flock, short for the
    // player's squad.
    static constexpr float kAiCheckInterval = 20.0f;
    static constexpr float kPlayerCheckInterval = 4.0f;
    // How far beyond the slot a follower aims when its leader runs fast.
    static constexpr float kOvershoot = 100.0f;
    // A pop tries the slot and then places ever further out from the leader.
    static constexpr int kPopTries = 10;
    static constexpr float kPopStep = 20.0f;
    // How far a popped ground unit may end up above or below its leader.
    static constexpr float kMaxPopHeight = 40.0f;

    // Moves the unit onto its slot (or up to nine steps further out); false, the unit untouched,
    // when no place was free.
    bool PopPosition();
    // The world matrix that puts a ground unit on the terrain at the position, facing front; false
    // over a roof or an overhang, above a non-terrain object, with nothing below, or more than 40
    // above or below the reference.
    static bool sSnapObject(GameObject* unit, const KedoVector3& position, const KedoVector3& front,
                            const KedoVector3& reference, KedoMatrix* out);

    float GetLastCheck() const { return lastCheck; }
    bool IsSlideBlocked() const { return slideBlocked; }

protected:
    void InitState() override;
    void CleanState() override;
    void DoState() override;
    // Both steer toward the slot and leader (and flock controller) that Resolve found this update.
    void DoSlide(GameObject* leader, const KedoVector3& slot);
    void DoFormation(FormationFlockCtrl* ctrl, GameObject* leader, const KedoVector3& slot);

private:
    // The unit's flock controller, leader and slot; false when the unit is in no formation flock.
    bool Resolve(FormationFlockCtrl*& ctrl, GameObject*& leader, KedoVector3& slot) const;
    // Whether the unit of player slot 0 can see this one; true when that slot is empty, so that no
    // follower is popped about without a viewer to measure from.
    bool Seen() const;
    void Drive(const KedoVector3& dir, const KedoVector3& destination, const KedoVector3* velocity);

    float lastCheck = 0.0f;
    bool slideBlocked = false;
    KedoVector3 gotoSlot{0.0f, 0.0f, 0.0f};
};

#include "game/ai/world/tasks/SitFireTask.h"

#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"

SitFireTask::SitFireTask(Rv_Controller* owner, const KedoVector3& point_)
    : Rv_Task(owner, nullptr), point(point_) {
    subState = nextSubState = TASK_SHOOT;
}

SitFireTask::~SitFireTask() {
    if (subState != TASK_DONE) CleanState();
    subState = TASK_DONE;
}

void SitFireTask::InitState() {
    if (subState == TASK_SHOOT) InitWait();
}

void SitFireTask::DoState() {
    if (subState == TASK_SHOOT) DoWait();
}

void SitFireTask::DoWait() {
    DoStationary();
    KedoVector3 d;
    if (!gCalculateTargetInfo(GetMe(), point, d)) return;
    gAimAt(GetMe(), d);
    // Any point on the unit's left, and up to about 11.5 degrees right of ahead, is fired at.
    if (d.x < 0.2f) {
        owner->firePrimary = true;
        owner->target = nullptr;
    }
}

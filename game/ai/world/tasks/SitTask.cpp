/*
 * Each step updates the target, aims, runs the waiting state, and fires only if the aim succeeded.
 */
#include "game/ai/world/tasks/SitTask.h"

SitTask::SitTask(Rv_Controller* owner) : Rv_Task(owner, nullptr) {
    subState = nextSubState = TASK_SHOOT;
}

void SitTask::InitState() {
    if (subState == TASK_SHOOT) InitWait();
}

void SitTask::DoState() {
    attack.UpdateTarget();
    aimed = attack.Aim();
    if (subState == TASK_SHOOT) DoWait();
    if (aimed) attack.Fire();
}

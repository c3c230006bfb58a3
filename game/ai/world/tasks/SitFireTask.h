// Holding position while turning to a point and firing the primary weapon at it.
#pragma once

#include "game/ai/world/tasks/Rv_Task.h"

class SitFireTask : public Rv_Task {
public:
    SitFireTask(Rv_Controller* owner, const KedoVector3& point);
    ~SitFireTask() override;

protected:
    void InitState() override;
    void DoState() override;
    void DoWait() override;

private:
    KedoVector3 point;
};

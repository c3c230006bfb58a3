// Holding position: the unit stops and shoots at whatever its targeting picks. It never ends by
// itself.
#pragma once

#include "game/ai/world/tasks/Rv_Task.h"

class SitTask : public Rv_Task {
public:
    explicit SitTask(Rv_Controller* owner);

protected:
    void InitState() override;
    void DoState() override;
};

/*
 * Makes the three controller factories known to the loader under their names; each one builds its
 * controller from an object and its AI parameters.
 */
#include "game/ai/world/AiUnitKinds.h"

#include "game/ai/world/Rv_FlightController.h"
#include "game/ai/world/Rv_OffensiveController.h"
#include "game/ai/world/Rv_StationaryController.h"

namespace {

template <class T>
class AiControllerWrapper : public ControllerWrapper {
public:
    using ControllerWrapper::ControllerWrapper;
    Controller* Build(GameObject* object, const CraftAiParams* ai) override {
        return new (true) T(object, ai);
    }
};

} // namespace

void AiUnitKinds::Install() {
    // "Offensive" stands for all three, as they are registered together; without this test a
    // second call would register them again.
    if (ControllerLoader::Find("Offensive")) return;
    // The loader keeps its own reference on each factory.
    (new AiControllerWrapper<Rv_OffensiveController>("Offensive"))->Release();
    (new AiControllerWrapper<Rv_FlightController>("Flight"))->Release();
    (new AiControllerWrapper<Rv_StationaryController>("Stationary"))->Release();
}

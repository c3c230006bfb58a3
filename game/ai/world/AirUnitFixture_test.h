// Tests only: computer-driven flying units whose physics reports a deploy state and flight values
// that the test sets, beside the AI unit fixture's ground units.
#pragma once

#include "game/ai/world/AiUnitFixture_test.h"

namespace airtest {

inline constexpr float kStep = 1.0f / 60.0f;

class FlyingPhysics : public aiunittest::UnitPhysics {
public:
    using UnitPhysics::UnitPhysics;
    int GetDeployState() const override { return deploy; }
    bool GetFlightValues(FlightValues& out) const override {
        out = values;
        return true;
    }
    KedoVector3 GetOmega() const override { return omega; }
    void SetVelocMinimumFly(float v) override { values.velocMinimumFly = v; }
    int deploy = 0;
    FlightValues values;
    KedoVector3 omega{0.0f, 0.0f, 0.0f};
};

class AirUnitTest : public aiunittest::AiUnitTest {
protected:
    // A unit of the team whose physics is a FlyingPhysics with plain flight values.
    GameObject* Flyer(int team, const KedoVector3& position, int deploy = 0) {
        GameObject* o = Unit(team, position);
        auto* p = new (true) FlyingPhysics(o, unitClass);
        p->deploy = deploy;
        Physics::FlightValues& v = p->values;
        v.landAltitude = 2.0f;
        v.velocVerticalFly = 5.0f;
        v.velocMinimum = -10.0f;
        v.velocMaximum = 20.0f;
        v.velocMinimumFly = 8.0f;
        v.verticalHybrid = 5.0f;
        v.strafeHybrid = 10.0f;
        v.minimumHybrid = -10.0f;
        v.neutralHybrid = 0.0f;
        v.maximumHybrid = 20.0f;
        v.omegaSpinHybrid = 2.0f;
        v.alphaSteerHybrid = 5.0f;
        o->AttachTransform(p);
        p->Release();
        return o;
    }
    static FlyingPhysics* Flight(const GameObject* o) { return static_cast<FlyingPhysics*>(o->GetPhysics()); }
};

} // namespace airtest

// Tests only: a unit of team 1 carrying a power class (made from class-file text) at "hp_gun" in
// trigger group 2, with special ammunition, and a step that sends the power its trigger.
#pragma once

#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/force/ForcePhysics.h"

#include <string>

class PowerTest : public WeaponsTest {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    static GameObjectClass* Power(const GameObjectClass& prototype, const std::string& keys,
                                  const char* name = "power") {
        return classtest::MakeClass(name, "[GameObjectClass]\n[Physics]\n" + keys, prototype);
    }
    // The unit with the power "power" (made before); `status` replaces its status keys.
    template <class T>
    T* Carrier(const std::string& status = "[Status]\nmaxHull = 100\nmaxAmmoSpecial = 100\n") {
        CraftClass* cls =
            Craft("[Weapons]\nweaponObj1 = \"hp_gun\" \"power\" 2 0 0 \"hp_gun\" \"\" \"\"\n" + status);
        if (!cls) return nullptr;
        mUnit = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 7);
        KedoObject* node = mUnit ? Node(mUnit, "hp_gun") : nullptr;
        for (KedoObject* child = node ? node->GetChild() : nullptr; child; child = child->GetSibling())
            if (auto* power = KedoCast<T>(child->GetTransform())) return power;
        return nullptr;
    }
    // A step with the trigger messages given (none for an empty list).
    static void Pulse(ForcePhysics* power, std::initializer_list<int> values, float dt = kStep) {
        for (int v : values) power->GetInputPort().Push(7, MessagePort::Value(v), false);
        power->ApplyDynamics(dt);
    }
};

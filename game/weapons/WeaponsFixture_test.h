// Tests only: a craft on the demo buggy with a cannon at "hp_gun" firing from "hp_gun" and
// "hp_gun2", the cannon and its ordnance made from class-file text, and a step that pulls the
// trigger through the weapon port.
#pragma once

#include "game/objects/model/StatusData.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/WeaponKinds.h"
#include "platform/input/Input.h"

#include <string>
#include <vector>

// The lengths of the rumble pulses the pad holds, shortest first, measured by running them down in
// steps of 1 ms; the pad is left without pulses.
inline std::vector<float> RumblePulses(int pad) {
    std::vector<float> ends;
    int left = Input::GetForceCount(pad);
    for (int ms = 1; left > 0 && ms <= 5000; ++ms) {
        Input::UpdateForce(0.001f);
        for (const int now = Input::GetForceCount(pad); left > now; --left)
            ends.push_back(float(ms) * 0.001f);
    }
    Input::ClearForce();
    return ends;
}

class WeaponsTest : public CraftTest {
protected:
    void SetUp() override {
        CraftTest::SetUp();
        WeaponKinds::Install();
        sShots = 0;
        CannonPhysics::sRegisterShot = [](int) { ++sShots; };
        Input::ClearForce();
    }
    void TearDown() override {
        CannonPhysics::sRegisterShot = nullptr;
        Input::ClearForce();
        if (mUnit) mUnit->Release();
        mUnit = nullptr;
        CraftTest::TearDown();
    }
    static BulletClass* Bolt(const std::string& keys, const char* name = "bolt") {
        return KedoCast<BulletClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"bullet\"\n[Physics]\n" + keys, gBullet));
    }
    static CannonClass* Gun(const std::string& keys, const char* name = "gun") {
        return KedoCast<CannonClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"cannon\"\n[Physics]\n" + keys, gCannon));
    }
    // A unit carrying the class "gun" (made before) with `ammo` primary ammunition of at most 10.
    CannonPhysics* Armed(float ammo = 10.0f, const std::string& weapons = "") {
        CraftClass* cls =
            Craft("[Weapons]\n" +
                  (weapons.empty() ? std::string("weaponObj1 = \"hp_gun\" \"gun\" 0 1 0 \"hp_gun hp_gun2\" "
                                                 "\"\" \"\"\n")
                                   : weapons) +
                  "[Status]\nmaxHull = 100\nmaxShield = 20\nmaxAmmoPrimary = 10\n");
        if (!cls) return nullptr;
        mUnit = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 7);
        if (!mUnit) return nullptr;
        if (StatusData* status = StatusData::Get(mUnit)) status->ammo[0] = ammo;
        return Mounted(mUnit, "hp_gun");
    }
    static CannonPhysics* Mounted(GameObject* unit, const char* hardpoint) {
        KedoObject* node = Node(unit, hardpoint);
        for (KedoObject* child = node ? node->GetChild() : nullptr; child; child = child->GetSibling())
            if (auto* cannon = KedoCast<CannonPhysics>(child->GetTransform())) return cannon;
        return nullptr;
    }

public:
    // One step with the trigger of the cannon's group held or not; returns the shots it fired.
    static int Step(CannonPhysics* cannon, bool trigger, float dt) {
        const int before = sShots;
        cannon->GetInputPort().Push(5u + unsigned(cannon->triggerGroup), MessagePort::Value(trigger ? 1 : 0),
                                    false);
        cannon->ApplyDynamics(dt);
        return sShots - before;
    }

protected:
    static inline int sShots = 0;
    GameObject* mUnit = nullptr;
};

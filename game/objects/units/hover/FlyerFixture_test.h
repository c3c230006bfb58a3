// Tests only: flyers and carriers made from class-file text over a ground box whose top is y = 0,
// in the physics world, with sounds that log what is asked of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/hover/CarrierClass.h"
#include "game/objects/units/hover/CarrierPhysics.h"
#include "game/objects/units/hover/FlyerClass.h"

namespace flyertest {

// Sixtieth of a second, the step length the tests hand to ApplyDynamics.
inline constexpr float kStep = 1.0f / 60.0f;

// Stands in for a real sound and writes a line to a shared log when it is played, or killed while
// playing. Stop changes the flag without logging.
class LoggedSound : public SoundObject {
public:
    // Both pointers are kept as given, so the log and the name's characters must outlive the sound
    // and its clones.
    LoggedSound(std::vector<std::string>* log, const char* name)
        : SoundObject(nullptr), mLog(log), mName(name) {}
    using SoundObject::CreateClone;
    // A clone shares the log and the name but starts silent and without the onPlay hook.
    SoundObject* CreateClone(KedoObject*) override { return new LoggedSound(mLog, mName); }
    void Update() override {}
    void EnsurePlaying() override {}
    void SetPitch(float) override {}
    // The hook runs first, so it sees the log and the playing flag as they were before this play.
    void Play(bool, float) override {
        if (onPlay) onPlay();
        mLog->push_back(std::string(mName) + " play");
        playing = true;
    }
    // Killing a silent sound logs nothing; FlyerPhysics::UpdateSounds kills idle sounds step after
    // step, which would flood the log.
    void Kill() override {
        if (playing) mLog->push_back(std::string(mName) + " kill");
        playing = false;
    }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }
    bool playing = false;
    std::function<void()> onPlay;

private:
    std::vector<std::string>* mLog;
    const char* mName;
};

class TestFlyer : public FlyerPhysics {
public:
    using FlyerPhysics::FlyerPhysics;
    // Each slot owns one reference, so the old sound is released before its replacement goes in.
    // The names follow the slot order: take-off, then landing.
    void Record(std::vector<std::string>* log) {
        const char* names[2] = {"takeoff", "landing"};
        for (int i = 0; i < 2; ++i) {
            if (mFlyerSounds[i]) mFlyerSounds[i]->Release();
            mFlyerSounds[i] = new LoggedSound(log, names[i]);
        }
    }
};

class TestCarrier : public CarrierPhysics {
public:
    using CarrierPhysics::CarrierPhysics;
    // The returned pointer is borrowed, since the slot holds the reference; a test can use it to
    // set onPlay.
    LoggedSound* RecordDropoff(std::vector<std::string>* log) {
        if (mDropoffSound) mDropoffSound->Release();
        auto* sound = new LoggedSound(log, "dropoff");
        mDropoffSound = sound;
        return sound;
    }
};

class FlyerPhysicsTest : public physicstest::PhysicsWorldTest {
protected:
    // The box is centred at y = -50 and reaches 50 up, which puts its top at 0.
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        // A ground box whose top is y = 0 over a wide square.
        Add("ground", {0.0f, -50.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
            physicstest::Shape{PhysicsManager::kShapeSphere, 500.0f, 50.0f});
    }
    // Flyers go before the classes because they keep pointers to their class's animations.
    void TearDown() override {
        for (GameObject* o : flyers) o->Release();
        flyers.clear();
        classtest::FlushClasses();
        PhysicsWorldTest::TearDown();
    }
    // The text follows an open [GameObjectClass] section, so physics keys need their own [Physics]
    // heading.
    FlyerClass* Class(const std::string& text) {
        return static_cast<FlyerClass*>(classtest::MakeClass(
            "testflyer", "[GameObjectClass]\nclassLabel = \"flyer\"\n" + text, gFlyerClass));
    }
    CarrierClass* CarrierKind(const std::string& text) {
        return static_cast<CarrierClass*>(classtest::MakeClass(
            "testcarrier", "[GameObjectClass]\nclassLabel = \"carrier\"\n" + text, gCarrierClass));
    }
    // A unit of the kind at the position, registered in physics; as built (cloned from a template,
    // so placed on the ground when low) unless asTemplate is set.
    template <class Kind, class Class>
    Kind* Unit(const Class* cls, const KedoVector3& at, bool asTemplate = false) {
        auto* o = new (true) GameObject;
        // The fourth value is the radius: the square root of 1 + 0.25 + 4 is 2.2913.
        o->SetDimensions(KedoVector4(1.0f, 0.5f, 2.0f, 2.2913f));
        o->SetPosition(at);
        flyers.push_back(o);
        auto* physics = new (true) Kind(o, KedoRigidBodyDesc{1.0f}, *cls);
        Kind* body = physics;
        // Placement on the ground happens in the copying constructor, so a template keeps its
        // height and stays in flight.
        if (!asTemplate) {
            body = static_cast<Kind*>(physics->CreateClone(o, false));
            physics->Release();
        }
        o->AttachTransform(body);
        body->Release();
        manager->Add(o);
        return body;
    }
    // The last flag is the reverse of Unit's asTemplate: false gives the unplaced template.
    TestFlyer* Flyer(FlyerClass* cls, const KedoVector3& at, bool clone = true) {
        return Unit<TestFlyer>(cls, at, !clone);
    }
    TestCarrier* Carrier(CarrierClass* cls, const KedoVector3& at) { return Unit<TestCarrier>(cls, at); }
    static void Land(FlyerPhysics* p, bool on) {
        p->GetInputPort().Push(8, MessagePort::Value(on ? 1u : 0u), false);
    }

    std::vector<GameObject*> flyers;
    std::vector<std::string> sounds;
};

} // namespace flyertest

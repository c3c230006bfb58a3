#include "game/app/Controller.h"

#include "engine/core/KedoStartup.h"
#include "game/app/ControllerClassInternal.inl"
#include "game/objects/model/GameObject.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

// Adds nothing to the counted base, so its reference count shows exactly what ports and queues
// hold.
class Owner : public KedoUnknown {};

// A controller that counts its updates.
class Counting : public Controller {
public:
    using Controller::Controller;
    // Lets the manager test tell an update that ran from one that was skipped.
    void Update(float) override { ++updates; }
    int updates = 0;
};

class Offensive : public ControllerWrapper {
public:
    // The name is registered by the base constructor; Build then returns a real controller, unlike
    // the base factory.
    Offensive() : ControllerWrapper("Offensive") {}
    Controller* Build(GameObject* object, const CraftAiParams*) override {
        return new (true) Counting(object);
    }
};

class ControllerTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
};

} // namespace

TEST_F(ControllerTest, RebindingAnOutputIdReturnsTheFirstOwnersReference) {
    auto* obj = new (true) GameObject;
    auto* c = new (true) Controller(obj);
    auto* first = new (true) Owner;
    auto* second = new (true) Owner;
    MessagePort p1(first, obj, PORT_PHYSICS, 28);
    MessagePort p2(second, obj, PORT_WEAPON, 28);
    c->SetOutputPort(&p1, 0);
    // One reference from creation and one from the binding.
    EXPECT_EQ(first->GetRefCount(), 2);
    // Binding under the same id 0 must move the reference from the first owner to the second
    // without adding an entry.
    c->SetOutputPort(&p2, 0);
    EXPECT_EQ(c->GetOutputCount(), 1);
    EXPECT_EQ(c->GetOutputPort(0), &p2);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    // Kill is called while the test still holds the controller, so the outputs can be inspected
    // afterwards.
    c->Kill(); // drops the output references
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(c->GetOutputCount(), 0);
    EXPECT_FALSE(c->IsLive());
    c->Release();
    first->Release();
    second->Release();
    obj->Release();
}

// The list the per-turn sends walk must name the bound ports in id order, as the tree does, through
// binds out of order, rebinds and release.
TEST_F(ControllerTest, OutputListFollowsTheBoundPortsInIdOrder) {
    auto* obj = new (true) GameObject;
    auto* c = new (true) Controller(obj);
    auto* owner = new (true) Owner;
    MessagePort a(owner, obj, PORT_PHYSICS, 28);
    MessagePort b(owner, obj, PORT_WEAPON, 28);
    MessagePort d(owner, obj, PORT_TURRET, 28);
    MessagePort e(owner, obj, PORT_CONTROLLER, 28);
    // Compares the flat list with a fresh walk of the tree and returns the walk, so one call
    // checks both agreement and order.
    const auto listed = [&] {
        std::vector<MessagePort*> walked;
        for (auto* node = c->GetOutputs().GetFirst(); node; node = node->Next())
            walked.push_back(node->GetValue());
        const std::span<MessagePort* const> list = c->GetOutputList();
        EXPECT_EQ(std::vector<MessagePort*>(list.begin(), list.end()), walked);
        return walked;
    };
    EXPECT_TRUE(listed().empty());
    // Bound as 7, 2, 40, the ports must come out as 2, 7, 40, which is a, b, d.
    c->SetOutputPort(&b, 7);
    c->SetOutputPort(&a, 2);
    c->SetOutputPort(&d, 40);
    EXPECT_EQ(listed(), (std::vector<MessagePort*>{&a, &b, &d}));
    c->SetOutputPort(&e, 7); // rebinding an id replaces the port in place
    EXPECT_EQ(listed(), (std::vector<MessagePort*>{&a, &e, &d}));
    c->SetOutputPort(nullptr, 1); // nothing to bind
    EXPECT_EQ(listed().size(), 3u);
    // Both the tree and the list must be empty after Kill, or the list would still point at
    // released ports.
    c->Kill();
    EXPECT_TRUE(listed().empty());
    c->Release();
    owner->Release();
    obj->Release();
}

TEST_F(ControllerTest, ResetEmptiesTheOwnPortAndReleasesQueuedObjects) {
    auto* obj = new (true) GameObject;
    auto* c = new (true) Controller(obj);
    auto* cmd = new (true) Owner;
    c->GetPort().PushObj(0, cmd);
    c->GetPort().PushObj(0, cmd);
    // One reference from creation plus one for each of the two queued messages; Reset must return
    // both of the latter.
    EXPECT_EQ(cmd->GetRefCount(), 3);
    c->Reset();
    EXPECT_EQ(c->GetPort().GetCount(), 0);
    EXPECT_EQ(cmd->GetRefCount(), 1);
    EXPECT_EQ(c->GetNameCRC(), Controller::kUserDataId);
    c->Release();
    cmd->Release();
    obj->Release();
}

TEST_F(ControllerTest, FactoriesByName) {
    // Static storage keeps the factory valid after the test ends, since the registry still points
    // at it.
    static Offensive offensive; // registered like the static factories of the AI layer
    auto* obj = new (true) GameObject;
    // The lower-case spelling must find the factory registered as "Offensive", so lookup ignores
    // case.
    Controller* built = ControllerLoader::FindItem("offensive", obj, nullptr);
    ASSERT_NE(built, nullptr);
    built->Release();
    // The count is taken relative to this point because the registry is shared by the whole
    // program and may already hold other factories.
    int before = ControllerLoader::Count();
    EXPECT_EQ(ControllerLoader::FindItem("NoSuchKind", obj, nullptr), nullptr);
    EXPECT_EQ(ControllerLoader::Count(), before + 1); // an empty factory now stands under the name
    // The second request must reuse the empty factory left by the first, so the count stays at one
    // more than before.
    EXPECT_EQ(ControllerLoader::FindItem("NoSuchKind", obj, nullptr), nullptr);
    EXPECT_EQ(ControllerLoader::Count(), before + 1);
    obj->Release();
}

TEST_F(ControllerTest, ManagerUpdateDropsControllersOfKilledObjects) {
    ControllerClassInternal<Controller> manager;
    auto* alive = new (true) GameObject;
    auto* doomed = new (true) GameObject;
    auto* plain = new (true) GameObject; // no controller: not added
    auto* ca = new (true) Counting(alive);
    auto* cd = new (true) Counting(doomed);
    alive->AttachUserData(ca);
    doomed->AttachUserData(cd);
    manager.Add(alive);
    manager.Add(alive); // already there: nothing more
    manager.Add(doomed);
    manager.Add(plain);
    EXPECT_EQ(manager.GetCount(), 2);
    // Creation gives one reference and the manager one; the repeated Add must not take a third.
    EXPECT_EQ(alive->GetRefCount(), 2);
    manager.Update(0.1f);
    EXPECT_EQ(ca->updates, 1);
    EXPECT_EQ(cd->updates, 1);
    // Killing the object alone is enough: the next update must notice it, kill its controller and
    // drop the entry, while the living one goes from 1 update to 2.
    doomed->Kill();
    manager.Update(0.1f);
    EXPECT_EQ(cd->updates, 1); // not updated once its object died
    EXPECT_FALSE(cd->IsLive());
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(ca->updates, 2);
    manager.Cleanup();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_FALSE(alive->IsLive()); // Remove kills controller and object
    // The test's own references kept the controllers readable after the manager let them go.
    ca->Release();
    cd->Release();
    alive->Release();
    doomed->Release();
    plain->Release();
}

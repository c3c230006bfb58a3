// Recoil parts: the kick back along the part's axis and the linear return to rest.
#include "game/weapons/RecoilPhysics.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/objects/model/GameObjectClass.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RecoilPhysicsTest, KicksBackOnTheShotsStepAndReturnsAtItsRate) {
    struct Case {
        RecoilDesc desc;
        std::vector<int> kicks; // steps with a kick
        int steps;
        std::vector<float> back; // distance pulled back after each step
    } cases[] = {
        // 0.5 back on the step of the shot, at rest 0.25 s (four steps of 1/16 s) later.
        {{0.5f, 2.0f}, {1}, 6, {0.5f, 0.375f, 0.25f, 0.125f, 0.0f, 0.0f}},
        // No recovery: it stays back.
        {{0.5f, 0.0f}, {1}, 3, {0.5f, 0.5f, 0.5f}},
        // A shot during the recovery snaps back to the full distance.
        {{0.5f, 2.0f}, {1, 3}, 4, {0.5f, 0.375f, 0.5f, 0.375f}},
        // The default description never moves.
        {{0.0f, 0.0f}, {1, 2}, 3, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desc.distance << " " << c.desc.recovery);
        auto* node = new (true) KedoObject("barrel");
        node->SetPosition({1.0f, 2.0f, 3.0f});
        auto* recoil = new (true) RecoilPhysics(node, c.desc, gGameObjectClass);
        node->AttachTransform(recoil);
        for (int step = 1; step <= c.steps; ++step) {
            for (int kick : c.kicks)
                if (kick == step) recoil->GetInputPort().Push(RecoilPhysics::kKickChannel, 1.0f);
            recoil->ApplyDynamics(1.0f / 16.0f);
            // The part's axis is its local z; it moves back against it.
            EXPECT_FLOAT_EQ(node->GetPosition().z, 3.0f - c.back[step - 1]) << "step " << step;
            EXPECT_FLOAT_EQ(node->GetPosition().x, 1.0f);
        }
        recoil->Release();
        node->Release();
    }
}

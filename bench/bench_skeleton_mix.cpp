// One animation step of a walker-sized skeleton: 40 effectors, three channels each playing its own
// 30-frame cycle (walk, turn, idle), mixed into the primary poses; its two halves apart (sampling the
// channels, mixing them); and the step with the solve pass into a bound 40-node tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "host/os/Endian.h"

namespace {

constexpr int kBones = 40;
constexpr int kFrames = 30;
constexpr int kChannels = 3;

std::string BoneName(int i) {
    return "bone" + std::to_string(i);
}

// A skeleton file of kBones effectors: every fourth a double link, every fourth a single link.
KedoSkeleton* MakeSkeleton() {
    auto word = [](std::string& s, uint32_t v) {
        uint8_t b[4];
        host::os::StoreLE32(b, v);
        s.append(reinterpret_cast<const char*>(b), 4);
    };
    auto real = [](std::string& s, float v) {
        uint8_t b[4];
        host::os::StoreLEFloat(b, v);
        s.append(reinterpret_cast<const char*>(b), 4);
    };
    // A count, then 20 bytes for each effector: name id, link kind and three floats. With 40 bones
    // the body is 4 + 40 * 20 = 804 bytes.
    std::string body;
    word(body, kBones);
    for (int i = 0; i < kBones; ++i) {
        word(body, CalcStrID(BoneName(i).c_str(), 0));
        word(body, i % 4 == 3 ? 2 : i % 4 == 1 ? 1 : 0);
        real(body, 1.0f);
        real(body, 0.6f);
        real(body, 0.5f);
    }
    std::string file = "HEDR";
    // The outer size also covers the inner tag and its length word: 804 + 8 = 812.
    word(file, uint32_t(body.size() + 8));
    file += "SKL2";
    word(file, uint32_t(body.size()));
    file += body;
    KedoFile f(nullptr, "rb");
    f.LoadBytesForTests(file.data(), int32_t(file.size()));
    return new (false) KedoSkeleton(f, "bench.skl");
}

// A cycle whose bones sway with their own phase and amplitude.
KedoAnimation* MakeAnimation(int which) {
    KedoAnimation* a = new (false) KedoAnimation("cycle");
    a->SetFrameCount(kFrames);
    a->SetRate(30.0f);
    a->SetCount(kBones);
    // One key more than the frame count: at f = 30 the phase has advanced a full turn, so the last
    // key repeats the first and the cycle closes without a jump.
    std::vector<KedoFullKeyFrame> keys(kFrames + 1);
    for (int b = 0; b < kBones; ++b) {
        for (int f = 0; f <= kFrames; ++f) {
            const float t = 6.2831853f * float(f) / float(kFrames) + 0.1f * float(b + which);
            const float half = 0.3f * std::sin(t);
            // The rotation is a unit quaternion, since the axis (0.6, 0.8, 0) has length 1 (0.36 +
            // 0.64). The half angle stays within 0.3, so a bone turns at most 0.6 radians either
            // way.
            keys[size_t(f)] = {f,
                               {0.1f * std::cos(t), 0.5f + 0.05f * float(b), 0.1f * std::sin(t)},
                               {std::sin(half) * 0.6f, std::sin(half) * 0.8f, 0.0f, std::cos(half)}};
        }
        KedoKeyFrameSet& set = (*a)[b];
        set.CopyKeyFrameFromSource(0, kFrames, keys.data(), kFrames + 1, keys.data(), kFrames + 1);
        // The skeleton file stores the same hash of the same name, so key sets and effectors carry
        // equal ids.
        set.nameCRC = CalcStrID(BoneName(b).c_str(), 0);
    }
    return a;
}

// Each benchmark builds its own, so none starts from poses another left behind. The engine is
// initialised before any object is created, and the node chain is complete before the skeleton is
// attached to it.
struct Rig {
    Rig() {
        KedoStartup::InitEngine();
        KedoSkeleton* base = MakeSkeleton();
        skeleton = new (false) KedoMultiChannelSkeleton(*base);
        base->Release();
        // A chain of nodes, so that every link effector has a parent.
        root = new (false) KedoObject("root");
        KedoObject* parent = root;
        for (int i = 0; i < kBones; ++i) {
            KedoObject* node = new (false) KedoObject(BoneName(i).c_str());
            node->Attach(parent);
            // The creation reference is given back only after Attach, so the parent keeps the node
            // alive and the destructor needs to release root alone.
            node->Release();
            parent = node;
        }
        skeleton->AttachObject(root);
        for (int c = 0; c < kChannels; ++c) {
            animations[c] = MakeAnimation(c);
            channels[c] = skeleton->OpenChannel(unsigned(c + 1));
            channels[c]->SelectAnimation(animations[c], 1.0f);
            // Channels 0, 1 and 2 get weights 1, 0.5 and about 0.333, which sum to 1.83 and not to
            // 1.
            for (int i = 0; i < channels[c]->GetPoseCount(); ++i)
                channels[c]->GetPose(i).weight = 1.0f / float(c + 1);
        }
    }
    ~Rig() {
        skeleton->Release();
        root->Release();
        for (KedoAnimation* a : animations) a->Release();
    }

    void Step() {
        // At 30 frames a second this step moves each cycle by one frame. The channels advance
        // first because the mix works from their poses.
        for (KedoEffectorChannel* c : channels) c->AdvanceTime(1.0f / 30.0f);
        skeleton->MixChannels();
    }

    KedoMultiChannelSkeleton* skeleton;
    KedoObject* root;
    KedoAnimation* animations[kChannels];
    KedoEffectorChannel* channels[kChannels];
};

void BM_AdvanceAndMix(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.Step();
        benchmark::DoNotOptimize(rig.skeleton->GetPrimaryChannel().GetPose(kBones - 1).rotation);
    }
}
BENCHMARK(BM_AdvanceAndMix);

void BM_Advance(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        for (KedoEffectorChannel* c : rig.channels) c->AdvanceTime(1.0f / 30.0f);
        benchmark::DoNotOptimize(rig.channels[0]->GetPose(kBones - 1).rotation);
    }
}
BENCHMARK(BM_Advance);

void BM_Mix(benchmark::State& state) {
    Rig rig;
    // Sampled once outside the timed loop, so that each iteration mixes the same poses and no
    // sampling is measured.
    for (KedoEffectorChannel* c : rig.channels) c->AdvanceTime(1.0f / 30.0f);
    for (auto _ : state) {
        rig.skeleton->MixChannels();
        benchmark::DoNotOptimize(rig.skeleton->GetPrimaryChannel().GetPose(kBones - 1).rotation);
    }
}
BENCHMARK(BM_Mix);

void BM_AdvanceMixAndSolve(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.Step();
        rig.skeleton->SolvePose();
        // The solve writes into the tree, so the result is read from bone0's node, the first child
        // of root, instead of from a channel pose.
        benchmark::DoNotOptimize(rig.root->GetChild()->GetRotation());
    }
}
BENCHMARK(BM_AdvanceMixAndSolve);

} // namespace

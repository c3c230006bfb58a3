#include "engine/core/KedoProfiler.h"

#include "engine/core/KedoTime.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ProfilerTest : public testing::Test {
protected:
    void SetUp() override {
        host::os::SetDeterministic(true);
        Reset();
        // The system clock reads 0 at its first use, and a period starting at 0.0 counts as not
        // started: move away from it.
        KedoTime::GetSysClock();
        Wait(5000);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        KedoProfiler::Flush();
        KedoProfiler::mParent = nullptr;
        KedoProfiler::mNumOpen = 0;
        KedoProfiler::mStartTime = 0.0;
        KedoProfiler::mFrameCount = 0;
    }
    static void Wait(int64_t ms) {
        host::os::AdvanceTime(host::os::MillisecondsToTicks(ms));
        KedoTime::GetSysClock();
    }
    static std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (auto* node = KedoProfiler::GetList().GetFirst(); node; node = node->GetNext())
            out.push_back(node->GetValue().label);
        return out;
    }
    // Walked from the last node, so a stale end or back link shows.
    static std::vector<std::string> LabelsBackward() {
        std::vector<std::string> out;
        for (auto* node = KedoProfiler::GetList().GetLast(); node; node = node->GetPrev())
            out.insert(out.begin(), node->GetValue().label);
        return out;
    }
};

TEST_F(ProfilerTest, NestedSectionsFollowTheirParent) {
    KedoProfiler::Start("Render");
    KedoProfilerData* render = KedoProfiler::GetData("Render");
    KedoProfiler::Start("Shadows");
    KedoProfiler::Start("Blur");
    KedoProfiler::End("Blur");
    KedoProfiler::End("Shadows");
    KedoProfiler::Start("Sky");
    KedoProfiler::End("Sky");
    KedoProfiler::End("Render");
    KedoProfiler::Start("Physics");
    KedoProfiler::End("Physics");
    const std::vector<std::string> expected{"Render", "-Sky", "-Shadows", "--Blur", "Physics"};
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(LabelsBackward(), expected);
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 5);
    // A record keeps its address while others are linked around it; its children point at it.
    EXPECT_EQ(KedoProfiler::GetData("Render"), render);
    EXPECT_EQ(&KedoProfiler::GetList().GetFirst()->GetValue(), render);
    EXPECT_EQ(KedoProfiler::GetData("Sky")->parent, render);
    EXPECT_EQ(KedoProfiler::GetData("Blur")->parent, KedoProfiler::GetData("Shadows"));
    EXPECT_EQ(KedoProfiler::GetData("Physics")->parent, nullptr);
    EXPECT_EQ(KedoProfiler::mNumOpen, 0);
    EXPECT_EQ(KedoProfiler::mParent, nullptr);
}

TEST_F(ProfilerTest, ParentNotInTheListAppends) {
    KedoProfiler::Start("Physics");
    KedoProfiler::End("Physics");
    KedoProfiler::Start("Render");
    KedoProfiler::End("Render");
    KedoProfilerData outside;
    KedoProfiler::mParent = &outside;
    KedoProfiler::mNumOpen = 1;
    KedoProfilerData* sky = KedoProfiler::GetData("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->parent, &outside);
    EXPECT_EQ(&KedoProfiler::GetList().GetLast()->GetValue(), sky);
    EXPECT_EQ(LabelsBackward(), (std::vector<std::string>{"Physics", "Render", "-Sky"}));
}

TEST_F(ProfilerTest, DeepNestingHasAtMostFiveDashes) {
    const char* names[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"};
    for (const char* n : names) KedoProfiler::Start(n);
    for (int i = 7; i >= 0; --i) KedoProfiler::End(names[i]);
    const std::vector<std::string> expected{"l0",     "-l1",     "--l2",    "---l3",
                                            "----l4", "-----l5", "-----l6", "-----l7"};
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(LabelsBackward(), expected); // each child linked after a parent that was the last
}

TEST_F(ProfilerTest, NamesDifferingInCaseShareRecord) {
    KedoProfiler::Start("Physics");
    KedoProfiler::End("PHYSICS");
    KedoProfiler::Start("physics");
    KedoProfiler::End("Physics");
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 1);
    EXPECT_EQ(KedoProfiler::GetData("pHySiCs")->entries, 2);
}

// A name is its text, not where the text lives: a buffer reused for another name, or a long name
// that shares its first characters with another, finds the section its text names.
TEST_F(ProfilerTest, NameInReusedBufferFindsItsOwnSection) {
    const std::string longA = "Section with a name longer than most " + std::string(40, 'a');
    const std::string longB = "Section with a name longer than most " + std::string(40, 'b');
    char buffer[128];
    auto at = [&](const std::string& text) {
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        return KedoProfiler::GetData(buffer);
    };
    KedoProfilerData* physics = at("Physics");
    KedoProfilerData* render = at("Render");
    KedoProfilerData* a = at(longA);
    KedoProfilerData* b = at(longB);
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics, render);
    EXPECT_NE(a, b);
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 4);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(at("Physics"), physics);
        EXPECT_EQ(at("Render"), render);
        EXPECT_EQ(at(longA), a);
        EXPECT_EQ(at(longB), b);
        EXPECT_EQ(at("PHYSICS"), physics);
    }
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 4);
}

TEST_F(ProfilerTest, FirstUpdateOnlyStartsPeriod) {
    KedoProfiler::Start("Physics");
    Wait(1500);
    KedoProfiler::End("Physics");
    KedoProfiler::Update(1.0);
    KedoProfilerData* data = KedoProfiler::GetData("Physics");
    EXPECT_STREQ(data->report, "");
    EXPECT_EQ(data->entries, 1); // the counts run on into the first period
    EXPECT_EQ(KedoProfiler::mFrameCount, 0);
    EXPECT_GT(KedoProfiler::mStartTime, 0.0);
}

TEST_F(ProfilerTest, ReportsShareAndCallsPerFrame) {
    KedoProfiler::Update(1.0);
    // 63 frames of 16 ms: the period closes on the first update more than a second in. Each
    // frame enters "Physics" twice for 4 ms each, half of the frame.
    for (int frame = 0; frame < 63; ++frame) {
        for (int i = 0; i < 2; ++i) {
            KedoProfiler::Start("Physics");
            Wait(4);
            KedoProfiler::End("Physics");
        }
        Wait(8);
        KedoProfiler::Update(1.0);
        if (frame < 62) {
            EXPECT_STREQ(KedoProfiler::GetData("Physics")->report, "") << frame;
        }
    }
    KedoProfilerData* data = KedoProfiler::GetData("Physics");
    EXPECT_STREQ(data->report, "050 (2.0 calls)");
    EXPECT_EQ(data->entries, 0);
    EXPECT_EQ(data->accumulated, 0.0);
    EXPECT_EQ(KedoProfiler::mFrameCount, 0);
}

TEST_F(ProfilerTest, FlushDropsRecords) {
    KedoProfiler::Start("Physics");
    KedoProfiler::End("Physics");
    KedoProfiler::Update(1.0);
    const double period = KedoProfiler::mStartTime;
    KedoProfiler::Flush();
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 0);
    EXPECT_EQ(KedoProfiler::GetList().GetFirst(), nullptr);
    EXPECT_EQ(KedoProfiler::GetList().GetLast(), nullptr);
    EXPECT_EQ(KedoProfiler::mStartTime, period);
    KedoProfiler::Start("Physics");
    KedoProfiler::End("Physics");
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 1);
    EXPECT_EQ(KedoProfiler::GetData("Physics")->entries, 1);
}

} // namespace

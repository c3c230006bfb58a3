#include "engine/core/KedoProfiler.h"

#include "engine/core/KedoTime.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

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
            out.push_back(node->GetValue()->label);
        return out;
    }
};

TEST_F(ProfilerTest, NestedSectionsFollowTheirParent) {
    KedoProfiler::Start("Render");
    KedoProfiler::Start("Shadows");
    KedoProfiler::Start("Blur");
    KedoProfiler::End("Blur");
    KedoProfiler::End("Shadows");
    KedoProfiler::Start("Sky");
    KedoProfiler::End("Sky");
    KedoProfiler::End("Render");
    KedoProfiler::Start("Physics");
    KedoProfiler::End("Physics");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Render", "-Sky", "-Shadows", "--Blur", "Physics"}));
    EXPECT_EQ(KedoProfiler::mNumOpen, 0);
    EXPECT_EQ(KedoProfiler::mParent, nullptr);
}

TEST_F(ProfilerTest, DeepNestingHasAtMostFiveDashes) {
    const char* names[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"};
    for (const char* n : names) KedoProfiler::Start(n);
    for (int i = 7; i >= 0; --i) KedoProfiler::End(names[i]);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"l0", "-l1", "--l2", "---l3", "----l4", "-----l5",
                                                  "-----l6", "-----l7"}));
}

TEST_F(ProfilerTest, NamesDifferingInCaseShareRecord) {
    KedoProfiler::Start("Physics");
    KedoProfiler::End("PHYSICS");
    KedoProfiler::Start("physics");
    KedoProfiler::End("Physics");
    EXPECT_EQ(KedoProfiler::GetList().GetCount(), 1);
    EXPECT_EQ(KedoProfiler::GetData("pHySiCs")->entries, 2);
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

/*
 * Checks the art report's exact text and the load batching switch. Each art case feeds made-up
 * memory totals through ArtInfo's sources, runs PreLoad then PostRun, and compares the captured
 * stderr.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/loadreport/ArtInfo.h"
#include "platform/loadreport/Batch.h"

namespace {

int32_t gTotal = 0;
int32_t gPeak = 0;
int gResets = 0;

// The sources are plain function pointers, so the lambdas cannot capture, and the figures travel
// through globals. The sources are cleared afterwards so that none stay installed.
std::string RunReport(int32_t total, int32_t peak) {
    gTotal = total;
    gPeak = peak;
    ArtInfo::Sources sources;
    sources.missionName = [] { return "m01.wld"; };
    sources.totalTextureMemory = [] { return gTotal; };
    sources.peakTextureMemory = [] { return gPeak; };
    sources.resetPeakTextureMemory = [] { ++gResets; };
    ArtInfo::SetSources(sources);
    testing::internal::CaptureStderr();
    ArtInfo::PreLoad();
    ArtInfo::PostRun();
    std::string log = testing::internal::GetCapturedStderr();
    ArtInfo::SetSources({});
    return log;
}

} // namespace

// Exactly 0x800000 bytes still counts as under budget. One byte more is over, yet prints 0K
// because the division truncates; likewise 1023 bytes used print as 0K.
TEST(ArtInfo, ReportsUseAgainstTheBudget) {
    struct Case {
        int32_t total, peak;
        const char* total_line;
        const char* verdict;
    } cases[] = {
        {1000000, 1000000 + 0x800000, "ART: Total mission texture memory 8192K\n",
         "ART: Underbudget by 0K\n"},
        {0, 0x800000 + 1, "ART: Total mission texture memory 8192K\n", "ART: Overbudget by 0K\n"},
        {0, 0x800000 + 4096, "ART: Total mission texture memory 8196K\n", "ART: Overbudget by 4K\n"},
        {2048, 2048 + 1023, "ART: Total mission texture memory 0K\n", "ART: Underbudget by 8191K\n"},
        {0, 0, "ART: Total mission texture memory 0K\n", "ART: Underbudget by 8192K\n"},
    };
    for (const Case& c : cases) {
        int resets = gResets;
        std::string log = RunReport(c.total, c.peak);
        EXPECT_EQ(log, std::string("ART: Begin Mission m01.wld\nART: End Mission m01.wld\n") + c.total_line +
                           c.verdict);
        EXPECT_EQ(gResets, resets + 1);
        EXPECT_EQ(ArtInfo::sInitialMemory, c.total);
    }
}

TEST(Batch, WithoutTheSettingReadsItOnceAndDoesNothing) {
    // These statics outlive a test, so clearing didInit forces a fresh read.
    Batch::didInit = false;
    Batch::doBatch = false;
    Batch::Begin("mission");
    EXPECT_TRUE(Batch::didInit);
    EXPECT_FALSE(Batch::doBatch);
    Batch::doBatch = false;
    Batch::End();
    Batch::Reset();
    EXPECT_TRUE(Batch::didInit);
}

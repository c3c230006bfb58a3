// Runs in a program of its own: the engine must still be down when the test begins.
#include "engine/core/KedoStartup.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoCRC.h"

namespace {

std::string gLog;

void Log(int slot) {
    gLog += std::to_string(slot);
    // The core's own steps ran first: the name table is there and names can be recorded.
    if (InternalCRC::CRCInverse::crcInverseDatabase == nullptr) gLog += "!";
}

} // namespace

TEST(KedoStartup, RunsItsStepsOnceInOrder) {
    ASSERT_FALSE(KedoStartup::startup_called) << "something brought the engine up before main";
    ASSERT_EQ(InternalCRC::CRCInverse::crcInverseDatabase, nullptr);

    // Registered out of order; slot 5 asks for the engine again and slot 6 records a name, as the
    // steps of the libraries above do.
    KedoStartup::RegisterStep(7, [] { Log(7); });
    KedoStartup::RegisterStep(5, [] {
        Log(5);
        KedoStartup::InitEngine();
        gLog += "r";
    });
    KedoStartup::RegisterStep(4, [] { Log(4); });
    KedoStartup::RegisterStep(6, [] {
        Log(6);
        CalcStrCRC("Surface", 0);
    });
    EXPECT_EQ(gLog, "");
    EXPECT_FALSE(KedoStartup::startup_called);

    // The first recorded name brings the engine up.
    const unsigned int crc = CalcStrCRC("Hovertank", 0);
    EXPECT_TRUE(KedoStartup::startup_called);
    EXPECT_EQ(gLog, "45r67");
    EXPECT_STREQ(InvertCRC(crc), "Hovertank");
    EXPECT_STREQ(InvertCRC(CalcLowerCRC("surface", 0)), "Surface");

    KedoStartup::InitEngine();
    CalcStrCRC("Walker", 0);
    EXPECT_EQ(gLog, "45r67");

    // A step registered once the engine is up runs at once.
    KedoStartup::RegisterStep(8, [] { Log(8); });
    EXPECT_EQ(gLog, "45r678");
}

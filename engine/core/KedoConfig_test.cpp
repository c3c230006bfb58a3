#include "engine/core/KedoConfig.h"

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoJournalTestStream.h"

#include <gtest/gtest.h>

namespace {

class ConfigTest : public DiscTest {
protected:
    // A disc whose search path holds config.ini with the given text.
    void WithConfig(const std::string& text) {
        Put("config.ini", text);
        Mount();
        KedoFile::AddPath("/", false);
    }
    void TearDown() override {
        CloseRecording();
        KedoValue::SetStream(nullptr, false, 0);
        DiscTest::TearDown();
    }
};

TEST_F(ConfigTest, ReadsDefaultSectionIntegers) {
    struct Case {
        const char* text;
        int expected;
        const char* says; // on stderr; empty: nothing
    };
    const char* const kBadValue = "config.ini: \"lagTurns\" is not followed by \" = \" and a whole number";
    const char* const kNoSection = "config.ini: no \"[default]\" section";
    const Case cases[] = {
        {"[default]\nlagTurns = 3\n", 3, ""},
        {"[default]\nlagTurns=3\n", 3, ""},
        {"[default]\r\nlagTurns\t=\t-12\r\n", -12, ""},
        {"lagTurns = 4\n[default]\nother = 1\n", 4, ""}, // above the section: found by wrap-around
        {"[default]\nlagTurnsX = 1\n", 0, ""},           // another key
        {"[default]\nlagTurns_old = 5\n", 0, kBadValue}, // the key matches, but "_old" is not " = "
        {"[default]\nlagTurns_old = 5\nlagTurns = 3\n", 0, kBadValue}, // and the search stops there
        {"[default]\n  lagTurns = 3\n", 0, ""},                        // keys start their line
        {"[default]\nlagTurns = many\n", 0, kBadValue},                // not a number
        {"[default]\nlagTurns\n", 0, kBadValue},                       // no value
        {"[default]\nlagTurns =", 0, kBadValue},                       // file ends in the line
        {"lagTurns = 3\n", 0, kNoSection},                             // no section
        {"", 0, kNoSection},
        {"\xFF\xFEgarbage\n[default]\nlagTurns = 8", 8, ""},
    };
    for (const Case& c : cases) {
        DiscTest::TearDown();
        DiscTest::SetUp();
        WithConfig(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetConfigInt("lagTurns", false), c.expected) << c.text;
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.says)
            EXPECT_NE(err.find(c.says), std::string::npos) << c.text << " -> " << err;
        else
            EXPECT_EQ(err, "") << c.text;
    }
}

TEST_F(ConfigTest, MissingFileGivesZero) {
    Put("other.ini", "[default]\nlagTurns = 3\n");
    Mount();
    KedoFile::AddPath("/", false);
    EXPECT_EQ(GetConfigInt("lagTurns", false), 0);
    EXPECT_EQ(GetConfigInt("lagTurns", true), 0);
}

TEST_F(ConfigTest, JournalReplaysRecordedSetting) {
    WithConfig("[default]\nlagTurns = 3\n");
    std::vector<uint8_t> bytes;
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), true);
    EXPECT_EQ(GetConfigInt("lagTurns", true), 3);
    EXPECT_EQ(GetConfigInt("lagTurns", false), 3); // not journalled
    CloseRecording();
    EXPECT_EQ(bytes, BigEndian({3}));

    // The file changed since the recording; playback returns the recorded value.
    DiscTest::TearDown();
    DiscTest::SetUp();
    WithConfig("[default]\nlagTurns = 9\n");
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), false);
    EXPECT_EQ(GetConfigInt("lagTurns", true), 3);
}

TEST_F(ConfigTest, SettingsNeverReachValueStream) {
    WithConfig("[default]\nlagTurns = 3\n");
    std::vector<uint8_t> values;
    KedoValue::SetStream(new MemoryJournalStream(&values), true, 3);
    const uint32_t counted = KedoValue::GetValueCount();
    EXPECT_EQ(GetConfigInt("lagTurns", true), 3);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(KedoValue::GetValueCount(), counted);
    // The suspension ends with the call.
    KedoValue::Record(1, KedoValue::kUnchecked);
    EXPECT_EQ(values.size(), 4u);
}

} // namespace

/*
 * Checks the trace by its exact text: lines go to a temporary file and are read back whole. The
 * output and the simulation world are global, so a test that sets either must clear it again.
 * Without a world the turn prints as 0.
 */
#include "game/app/EventTrace.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "game/app/GameWorlds.h"
#include "game/app/ObjectList.h"
#include "game/objects/model/GameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The trace written to a temporary file, read back as one string.
class EventTraceTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        EventTrace::SetOutput(file);
    }
    void TearDown() override {
        // The trace must let go of the file before it is closed, or later events would write to a
        // closed stream.
        EventTrace::SetOutput(nullptr);
        std::fclose(file);
    }
    std::string Lines() {
        // Flushing comes before rewinding and reading, as the stream was last used for writing.
        std::fflush(file);
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        return text;
    }
    GameObject* Make(unsigned seq, int team) {
        auto* o = new (true) GameObject;
        o->SetSeqNo(seq);
        o->SetTeam(team);
        return o;
    }

    std::FILE* file = nullptr;
};

} // namespace

TEST_F(EventTraceTest, TheRegistryReportsJoinsAndReapsOfTheDeadOnly) {
    ObjectList list;
    GameObject* a = Make(7, 2);
    GameObject* b = Make(8, 0);
    list.Add(a);
    list.Add(b);
    EXPECT_FALSE(list.Add(a)); // already registered: no second line
    b->Kill();
    // Simulate reaps b, killed just before, and so gives the single remove line. The objects have
    // no class record, hence the dash in the build lines.
    list.Simulate();
    list.RemoveAll(); // a is alive: emptying the registry is no event
    EXPECT_EQ(Lines(), "event 0 build 7 - team 2\n"
                       "event 0 build 8 - team 0\n"
                       "event 0 remove 8\n");
    a->Release();
    b->Release();
}

TEST_F(EventTraceTest, LinesCarryTheTurnUnderSimulation) {
    gameSimWorld = new GameSimWorld("");
    gameSimWorld->turnNumber = 42;
    GameObject* killer = Make(3, 1);
    EventTrace::Explode(killer);
    // A null on either side must print as 0 in its own place, keeping killer and victim apart.
    EventTrace::Kill(killer, nullptr);
    EventTrace::Kill(nullptr, killer);
    // With no format the line must end right after the kind, without a trailing space.
    EventTrace::Write("mark");
    gameSimWorld->Release();
    // Clearing the global keeps later trace lines from reading the turn of a released world.
    gameSimWorld = nullptr;
    EXPECT_EQ(Lines(), "event 42 explode 3\n"
                       "event 42 kill 3 0\n"
                       "event 42 kill 0 3\n"
                       "event 42 mark\n");
    killer->Release();
}

TEST_F(EventTraceTest, NamesWithoutTextPrintAsTheirCrc) {
    char text[32];
    // Getting the text back relies on CalcStrCRC having entered it in the name table; the number
    // tested next has no entry and prints as hex.
    EventTrace::FormatName(CalcStrCRC("eventTraceClass", 0), text, sizeof text);
    EXPECT_STREQ(text, "eventTraceClass");
    EventTrace::FormatName(0x0BADF00Du, text, sizeof text);
    EXPECT_STREQ(text, "#0BADF00D");
}

TEST_F(EventTraceTest, NothingIsWrittenWhileOff) {
    // Only the trace loses the file here; the fixture still holds it, so Lines can show that it
    // stayed empty.
    EventTrace::SetOutput(nullptr);
    GameObject* o = Make(5, 0);
    EventTrace::Build(*o);
    EventTrace::Write("mark", "%d", 1);
    EXPECT_EQ(Lines(), "");
    o->Release();
}

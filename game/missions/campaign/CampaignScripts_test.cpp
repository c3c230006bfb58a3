// The campaign missions' scripts as the runtime sees them: the state groups each one registers, what
// the set-up clears, the timers and locations its constructor builds, and how a name selects it.
#include "game/missions/campaign/CampaignScripts.h"

#include "game/app/EventTrace.h"
#include "game/missions/MissionWorld_test.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/campaign/Asteroid1Script.h"
#include "game/missions/campaign/Dravik1Script.h"
#include "game/missions/campaign/Dravik2Script.h"
#include "game/missions/campaign/Dravik3Script.h"
#include "game/missions/campaign/Quilm1Script.h"
#include "game/missions/campaign/Quilm2Script.h"
#include "game/missions/campaign/Quilm3Script.h"
#include "game/missions/campaign/Sarnoth1Script.h"
#include "game/missions/campaign/Sarnoth2Script.h"
#include "game/missions/campaign/Sarnoth3Script.h"
#include "game/missions/campaign/Tervo1Script.h"
#include "game/missions/campaign/Tervo2Script.h"
#include "game/missions/campaign/Tervo3Script.h"
#include "game/missions/campaign/Ulvenn1Script.h"
#include "game/missions/campaign/Ulvenn2Script.h"
#include "game/missions/campaign/Ulvenn3Script.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/ObjectTrace.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace missiontest;

namespace {

// The (address, count) pairs a script registered, read through SPMission's own members.
struct Registered : SPMission {
    template <class T>
    struct Group {
        const T* at;
        int count;
    };
    static Group<bool> Bools(const SPMission& s) {
        return {s.*(&Registered::boolList), s.*(&Registered::boolCount)};
    }
    static Group<float> Floats(const SPMission& s) {
        return {s.*(&Registered::floatList), s.*(&Registered::floatCount)};
    }
    static Group<int> Handles(const SPMission& s) {
        return {s.*(&Registered::handleList), s.*(&Registered::handleCount)};
    }
    static Group<int> Ints(const SPMission& s) {
        return {s.*(&Registered::intList), s.*(&Registered::intCount)};
    }
};

struct Row {
    const char* key;
    ScriptFeature::BuildFunction build;
    int bools, floats, handles, ints, timers;
    std::size_t size;
    // Builds the class in place; the timers and the location members of the object built there.
    SPMission* (*construct)(void* at);
    const Timer* (*firstTimer)(const SPMission&);
    std::vector<const Matrix*> (*locations)(const SPMission&);
};

template <class T>
Row RowOf(const char* key, ScriptFeature::BuildFunction build, int bools, int floats, int handles, int ints,
          int timers) {
    return {key,
            build,
            bools,
            floats,
            handles,
            ints,
            timers,
            sizeof(T),
            [](void* at) -> SPMission* { return new (at) T; },
            [](const SPMission& s) -> const Timer* { return static_cast<const T&>(s).mTimers; },
            [](const SPMission& s) {
                std::vector<const Matrix*> out;
                if constexpr (std::is_same_v<T, Ulvenn1Script>) {
                    const auto& u = static_cast<const Ulvenn1Script&>(s);
                    out = {&u.mPlayerLocation, &u.mSpareLocations[0], &u.mSpareLocations[1]};
                } else if constexpr (std::is_same_v<T, Ulvenn3Script>) {
                    const auto& u = static_cast<const Ulvenn3Script&>(s);
                    out = {&u.mLocations[0], &u.mLocations[1], &u.mLocations[2]};
                }
                return out;
            }};
}

// The sixteen classes, in the order of the runtime's table, with their counts.
const Row kRows[] = {
    RowOf<Tervo1Script>("tervo1script", Tervo1BuildMission, 81, 3, 50, 14, 16),
    RowOf<Tervo2Script>("tervo2script", Tervo2BuildMission, 130, 24, 221, 3, 11),
    RowOf<Tervo3Script>("tervo3script", Tervo3BuildMission, 128, 1, 322, 3, 39),
    RowOf<Quilm1Script>("quilm1script", Quilm1BuildMission, 81, 0, 336, 14, 38),
    RowOf<Quilm2Script>("quilm2script", Quilm2BuildMission, 160, 59, 317, 13, 10),
    RowOf<Quilm3Script>("quilm3script", Quilm3BuildMission, 147, 0, 321, 5, 28),
    RowOf<Dravik1Script>("dravik1script", Dravik1BuildMission, 243, 50, 236, 17, 11),
    RowOf<Dravik2Script>("dravik2script", Dravik2BuildMission, 124, 7, 381, 7, 23),
    RowOf<Dravik3Script>("dravik3script", Dravik3BuildMission, 183, 0, 406, 18, 47),
    RowOf<Ulvenn1Script>("ulvenn1script", Ulvenn1BuildMission, 155, 0, 170, 16, 31),
    RowOf<Ulvenn2Script>("ulvenn2script", Ulvenn2BuildMission, 255, 1, 391, 15, 33),
    RowOf<Ulvenn3Script>("ulvenn3script", Ulvenn3BuildMission, 438, 0, 554, 33, 55),
    RowOf<Asteroid1Script>("asteroid1script", Asteroid1BuildMission, 171, 23, 374, 32, 12),
    RowOf<Sarnoth1Script>("sarnoth1script", Sarnoth1BuildMission, 180, 0, 613, 18, 26),
    RowOf<Sarnoth2Script>("sarnoth2script", Sarnoth2BuildMission, 237, 48, 529, 14, 19),
    RowOf<Sarnoth3Script>("sarnoth3script", Sarnoth3BuildMission, 127, 31, 184, 14, 8),
};

// The counts a script registered, in the table's order.
std::vector<int> CountsOf(const SPMission& s) {
    return {Registered::Bools(s).count, Registered::Floats(s).count, Registered::Handles(s).count,
            Registered::Ints(s).count};
}

std::vector<int> CountsOf(const Row& row) {
    return {row.bools, row.floats, row.handles, row.ints};
}

// Offset of a registered group inside the object; fails the test when the group lies outside it.
template <class T>
std::size_t OffsetIn(const unsigned char* object, std::size_t size, Registered::Group<T> group) {
    const auto* at = reinterpret_cast<const unsigned char*>(group.at);
    EXPECT_TRUE(at >= object && at + sizeof(T) * std::size_t(group.count) <= object + size);
    return std::size_t(at - object);
}

TEST(CampaignScriptFrame, SetUpClearsExactlyTheRegisteredGroups) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.key);
        // The object over memory full of a pattern, as a fresh allocation may hold it.
        std::vector<unsigned char> memory(row.size + alignof(std::max_align_t));
        void* at = memory.data();
        std::size_t room = memory.size();
        ASSERT_NE(std::align(alignof(std::max_align_t), row.size, at, room), nullptr);
        std::memset(at, 0xA5, row.size);
        SPMission* script = row.construct(at);
        const auto* object = static_cast<const unsigned char*>(at);

        ASSERT_EQ(CountsOf(*script), CountsOf(row));
        // A group of no elements still has its address.
        const auto bools = Registered::Bools(*script);
        const auto floats = Registered::Floats(*script);
        const auto handles = Registered::Handles(*script);
        const auto ints = Registered::Ints(*script);
        for (const void* group : {static_cast<const void*>(bools.at), static_cast<const void*>(floats.at),
                                  static_cast<const void*>(handles.at), static_cast<const void*>(ints.at)})
            EXPECT_NE(group, nullptr);
        // New timers are stopped and read 0; locations read 0.0.
        const Timer* timers = row.firstTimer(*script);
        for (int i = 0; i < row.timers; ++i) {
            EXPECT_TRUE(timers[i].stopped) << "timer " << i;
            EXPECT_EQ(float(timers[i]), 0.0f) << "timer " << i;
        }
        for (const Matrix* m : row.locations(*script))
            for (float f : m->m) EXPECT_EQ(f, 0.0f);

        // The set-up clears the registered elements (false, 99999.0, 0 and 0) and then runs the
        // script's own Setup, which gives some of them their mission values: the object must end
        // exactly as one built over the same pattern at the same place, its groups cleared by hand
        // and then set up by its Setup alone. Nothing outside the groups may change but what that
        // Setup writes.
        const auto put = [](unsigned char* base, std::size_t offset, const auto& value, int count) {
            for (int i = 0; i < count; ++i)
                std::memcpy(base + offset + sizeof value * std::size_t(i), &value, sizeof value);
        };
        const std::size_t boolsAt = OffsetIn(object, row.size, bools);
        const std::size_t floatsAt = OffsetIn(object, row.size, floats);
        const std::size_t handlesAt = OffsetIn(object, row.size, handles);
        const std::size_t intsAt = OffsetIn(object, row.size, ints);
        script->~SPMission();
        std::memset(at, 0xA5, row.size);
        SPMission* byHand = row.construct(at);
        auto* bytes = static_cast<unsigned char*>(at);
        put(bytes, boolsAt, false, bools.count);
        put(bytes, floatsAt, 99999.0f, floats.count);
        put(bytes, handlesAt, 0, handles.count);
        put(bytes, intsAt, 0, ints.count);
        byHand->Setup();
        const std::vector<unsigned char> expected(object, object + row.size);
        byHand->~SPMission();

        std::memset(at, 0xA5, row.size);
        script = row.construct(at);
        script->InitialSetup();
        std::size_t differing = 0;
        for (std::size_t i = 0; i < row.size; ++i) differing += object[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        script->~SPMission();
    }
}

TEST(CampaignScriptFrame, Ulvenn3ClosingBoolMarkerIsItsLastFlag) {
    alignas(Ulvenn3Script) unsigned char memory[sizeof(Ulvenn3Script)];
    std::memset(memory, 0xA5, sizeof memory);
    auto* script = new (memory) Ulvenn3Script;
    const auto bools = Registered::Bools(*script);
    ASSERT_EQ(bools.count, 438);
    EXPECT_EQ(bools.at + 437, &script->mBoolSpan[438]); // the closing marker
    EXPECT_EQ(bools.at - 1, &script->mBoolSpan[0]);     // the opening one is not registered
    script->InitialSetup();
    unsigned char closing = 0xA5;
    std::memcpy(&closing, &script->mBoolSpan[438], 1);
    EXPECT_EQ(closing, 0);
    std::memcpy(&closing, &script->mBoolSpan[0], 1);
    EXPECT_EQ(closing, 0xA5);
    script->~Ulvenn3Script();
}

// The event lines written while it lives.
class EventLines {
public:
    EventLines() : mFile(std::tmpfile()) { EventTrace::SetOutput(mFile); }
    ~EventLines() {
        EventTrace::SetOutput(nullptr);
        if (mFile) std::fclose(mFile);
    }
    // The lines written since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        if (!mFile) return lines;
        std::fflush(mFile);
        std::fseek(mFile, mRead, SEEK_SET);
        char line[512];
        while (std::fgets(line, sizeof line, mFile)) lines.emplace_back(line, std::strcspn(line, "\n"));
        mRead = std::ftell(mFile);
        return lines;
    }

private:
    std::FILE* mFile;
    long mRead = 0;
};

// A name holding a key anywhere, in any case, builds that key's class and says so with the key; the
// runtime's table is tried in order, so a name holding two keys builds the earlier one's.
TEST(CampaignScriptSelection, EveryKeyInsideALongerNameBuildsItsClass) {
    EventLines events;
    for (const Row& row : kRows) {
        std::string upper = row.key;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string mixed = row.key;
        mixed[0] = char(std::toupper(static_cast<unsigned char>(mixed[0])));
        const std::string names[] = {"data\\" + upper + ".DLL", mixed,
                                     std::string(200, 'x') + row.key + "_v2",
                                     std::string(row.key) + "demoscript"};
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(LoadScript(name.c_str()));
            ASSERT_NE(Mission, nullptr);
            EXPECT_EQ(CountsOf(*static_cast<SPMission*>(Mission)), CountsOf(row));
            EXPECT_EQ(events.Take(), std::vector<std::string>{"event 0 script " + std::string(row.key)});
        }
    }
    // Each row's counts tell its class from every other's.
    for (const Row& a : kRows)
        for (const Row& b : kRows)
            if (&a != &b) {
                EXPECT_NE(CountsOf(a), CountsOf(b)) << a.key << " " << b.key;
            }
    PostRunScript();
}

DLLBase* OutOfMemory() {
    return nullptr;
}

TEST(CampaignScriptSelection, AFactoryAnsweringNullLeavesNoScript) {
    EventLines events;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(LoadScript("demoscript")); // a live script the failed load must not leave behind
        const ScriptFeature::BuildFunction previous = ScriptFeature::InstallFactory(row.key, OutOfMemory);
        EXPECT_EQ(previous, row.build);
        events.Take();
        std::string name = std::string("Data\\") + row.key + ".dll";
        name[5] = char(std::toupper(static_cast<unsigned char>(name[5])));
        EXPECT_FALSE(LoadScript(name.c_str()));
        EXPECT_EQ(Mission, nullptr);
        EXPECT_EQ(events.Take(),
                  std::vector<std::string>{"event 0 script " + std::string(row.key) + " failed"});
        // The runtime's steps do nothing without a script.
        InitializeScript();
        UpdateScript();
        ScriptFeature::InstallFactory(row.key, previous);
    }
}

class CampaignScriptWorld : public MissionWorldTest {
protected:
    std::string Trace() {
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        if (!out) return {};
        ObjectTrace::Print(out, 1);
        std::string text;
        std::rewind(out);
        for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
        std::fclose(out);
        return text;
    }
};

TEST_F(CampaignScriptWorld, DeletingAScriptLeavesTheWorldAlone) {
    Unit("tank", {0.0f, 0.0f, 0.0f});
    Unit("tank", {20.0f, 0.0f, 5.0f}, 2);
    const std::string before = Trace();
    ASSERT_NE(before.find("tank"), std::string::npos);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.key);
        DLLBase* script = row.build();
        ASSERT_NE(script, nullptr);
        script->InitialSetup();
        script->Execute();
        delete script;
        EXPECT_EQ(Trace(), before);
        // The objectives a first turn adds are the mission's, which its end clears; here no
        // mission ends, so they are removed by hand.
        while (!ObjectiveDisplay::GetObjectives().empty())
            MissionUtility::RemoveObjective(ObjectiveDisplay::GetObjectives().front()->id);
    }
}

} // namespace

// The air world run headless through the real mission loop with a test script: the first player's
// transport is ordered down onto the pad of the pick-up region, where two walkers wait to board it,
// then up again and down onto the pad of the drop-off region, where it sets them down; meanwhile
// the garbage collector makes its round. The orders go to the units' controllers as the scripts'
// order records. What happened is read from the event and object traces and from what the script
// saw each turn.
#include "game/app/loop/WorldHarness_test.h"

#include "engine/core/KedoRand.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"
#include "game/ai/world/AiUnitKinds.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/StreamPhysics.h"
#include "game/weapons/WeaponPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MU = MissionUtility;

// What the script saw, turn by turn, for the test to read after the run.
struct AirLog {
    int transport = 0, troopers[2] = {}, collector = 0;
    unsigned int takeOffTurn = 0;    // the turn the script ordered the take-off
    unsigned int secondLandTurn = 0; // the turn it ordered the landing in the drop-off region
    unsigned int landedAtPickUp = 0, landedAtDropOff = 0;
    // The collector's position on every turn its beam was on.
    std::vector<KedoVector3> beaming;
    std::string lines; // the script's own trace lines
};
AirLog gAir;

// The pad of the air world's path "pads" as a one-point path for a landing order.
Path* PadPath(int pad) {
    const Path* pads = gameSimWorld ? gameSimWorld->GetPathList().Find("pads") : nullptr;
    if (!pads || pad >= pads->GetPointCount()) return nullptr;
    auto* path = new (true) Path("landing", 0, 0, 0, 0.0f);
    path->Append(pads->GetPoint(pad));
    return path;
}

void Order(int handle, int command, Path* path = nullptr, long flags = 0) {
    Controller* controller = MU::GetController(MU::GetPointer(handle));
    if (!controller) return;
    CmdInfo order;
    order.command = command;
    order.path = path;
    order.flags = flags;
    controller->SetCommand(order);
}

int DeployState(int handle) {
    const GameObject* unit = MU::GetPointer(handle);
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    return physics ? physics->GetDeployState() : -1;
}

class AirScript : public SPMission {
public:
    AirScript() {
        intList = counters;
        intCount = 2;
    }
    // The approach height of both landings (the order's flag word).
    static constexpr long kApproachHeight = 20;

    void Setup() override {
        MU::CreatePickUpRegion("pickup");
        MU::CreateDropOffRegion("dropoff");
        gAir.transport = MU::GetHandle("transport");
        gAir.troopers[0] = MU::GetHandle("trooper1");
        gAir.troopers[1] = MU::GetHandle("trooper2");
        gAir.collector = MU::GetHandle("collector");
        for (int trooper : gAir.troopers) Order(trooper, CmdInfo::kCargo);
        Land(0);
        MU::Garbage(gAir.collector, "collector_route", true);
    }

    void Execute() override {
        int& phase = counters[0];
        const unsigned int turn = gameSimWorld->turnNumber;
        const CargoData* cargo = CargoData::Get(MU::GetPointer(gAir.transport));
        const int state = DeployState(gAir.transport);
        if (phase == 0 && state == 2) {
            gAir.landedAtPickUp = turn;
            Note("landed pick-up");
            phase = 1;
        }
        if (phase == 1 && cargo && cargo->GetCount() == 2) {
            Order(gAir.transport, CmdInfo::kTakeoff);
            gAir.takeOffTurn = turn;
            Note("take-off");
            phase = 2;
        }
        if (phase == 2 && state == 0) {
            Land(1);
            gAir.secondLandTurn = turn;
            Note("land drop-off");
            phase = 3;
        }
        if (phase == 3 && state == 2) {
            gAir.landedAtDropOff = turn;
            Note("landed drop-off");
            phase = 4;
        }
        RecordBeam();
    }

private:
    void Land(int pad) {
        Path* path = PadPath(pad);
        Order(gAir.transport, CmdInfo::kLand, path, kApproachHeight);
        if (path) path->Release();
    }
    void Note(const char* what) {
        const GameObject* unit = MU::GetPointer(gAir.transport);
        const KedoMatrix m = unit ? unit->GetWorldMatrix() : KedoMatrix();
        char line[160];
        std::snprintf(line, sizeof line, "script %u %s at %.2f %.2f %.2f\n", gameSimWorld->turnNumber, what,
                      m.position.x, m.position.y, m.position.z);
        gAir.lines += line;
    }
    void RecordBeam() {
        GameObject* collector = MU::GetPointer(gAir.collector);
        auto* controller = KedoCast<Rv_Controller>(MU::GetController(collector));
        const KedoObject* weapon = controller ? controller->primaryWeapon : nullptr;
        const auto* beam = weapon ? KedoCast<WeaponPhysics>(weapon->GetTransform()) : nullptr;
        if (!beam || !beam->GetTriggerHeld()) return;
        const KedoMatrix m = collector->GetWorldMatrix();
        gAir.beaming.emplace_back(m.position.x, m.position.y, m.position.z);
    }

    int counters[2]; // the phase, spare
};

DLLBase* BuildAir() {
    return new AirScript;
}

// The demo disc's script keyword (its name CRC is the loader's), naming the demo script's key.
constexpr const char* kScriptLine = "script_bbbbbccbcbbbbcbcccbcbbbcccbbbcbbbbbbbbbb(\"DemoScript\");\n";

class AirRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        installMissionScript = [this] { previous = StartDemoScript(BuildAir); };
    }
    void TearDown() override {
        WorldHarness::TearDown();
        StopDemoScript(previous);
    }
    // The disc copy's air world with the script named in it.
    void NameScript() {
        const std::filesystem::path file = mRoot / "air.wld";
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string world = text.str();
        const size_t at = world.find("Version(2);\n");
        ASSERT_NE(at, std::string::npos);
        world.insert(at + 12, kScriptLine);
        std::ofstream(file) << world;
    }
    std::string RunAir(int turns) {
        gAir = AirLog{};
        KedoSeed(4321);
        traceObjectsEvery = 30;
        NameScript();
        Load("air.wld");
        Run(turns);
        return Lines();
    }

    ScriptFeature::BuildFunction previous = nullptr;
};

struct Event {
    int turn = 0;
    unsigned int seq = 0;
};
// The "event <turn> <kind> <seq>" lines of that kind, in order.
std::vector<Event> Events(const std::string& lines, const char* kind) {
    std::vector<Event> out;
    std::istringstream in(lines);
    const std::string pattern = std::string("event %d ") + kind + " %u";
    for (std::string line; std::getline(in, line);) {
        Event e;
        if (std::sscanf(line.c_str(), pattern.c_str(), &e.turn, &e.seq) == 2) out.push_back(e);
    }
    return out;
}

// The first behaviour of that kind in the object's tree, depth first.
template <class Kind>
Kind* FindBehaviour(KedoObject* node) {
    for (; node; node = node->GetSibling()) {
        if (Kind* found = KedoCast<Kind>(node->GetTransform())) return found;
        if (Kind* found = FindBehaviour<Kind>(node->GetChild())) return found;
    }
    return nullptr;
}

float Horizontal(const KedoVector3& a, const KedoVector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

TEST_F(AirRun, TheTransportCarriesBothWalkersFromThePickUpPadToTheDropOffPad) {
    const std::string lines = RunAir(3000);
    SCOPED_TRACE(gAir.lines);
    ASSERT_NE(gAir.transport, 0);
    ASSERT_NE(gAir.troopers[0], 0);
    ASSERT_NE(gAir.troopers[1], 0);

    // Down on the first pad, up once both walkers are aboard, down on the second.
    ASSERT_GT(gAir.landedAtPickUp, 0u) << lines;
    ASSERT_GT(gAir.takeOffTurn, gAir.landedAtPickUp);
    ASSERT_GT(gAir.secondLandTurn, gAir.takeOffTurn);
    ASSERT_GT(gAir.landedAtDropOff, gAir.secondLandTurn) << lines;

    // Both walkers leave the world while the transport stands on the first pad, one after the other.
    std::vector<unsigned int> boarded;
    for (const Event& e : Events(lines, "remove")) {
        for (int trooper : gAir.troopers) {
            if (e.seq != unsigned(trooper)) continue;
            EXPECT_GE(unsigned(e.turn), gAir.landedAtPickUp);
            EXPECT_LE(unsigned(e.turn), gAir.takeOffTurn);
            boarded.push_back(e.seq);
        }
    }
    ASSERT_EQ(boarded.size(), 2u) << lines;

    // They are built again under their handles once the transport has landed on the second pad, in
    // the order they boarded.
    std::vector<unsigned int> dropped;
    for (const Event& e : Events(lines, "build")) {
        if (unsigned(e.turn) < gAir.landedAtDropOff) continue;
        dropped.push_back(e.seq);
    }
    EXPECT_EQ(dropped, boarded) << lines;

    // Then each walks clear of the transport to its side: the transport landed facing north (the
    // pad's heading), so the side F x (0, 1, 0) is west. Each reaches 15 m from it, to the west.
    KedoVector3 transportAt;
    for (const Traced& t : ObjectLines(lines))
        if (t.turn >= gAir.landedAtDropOff && t.seq == unsigned(gAir.transport)) transportAt = t.position;
    const KedoVector3 west(-1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        bool clear = false;
        for (const Traced& t : ObjectLines(lines)) {
            if (t.seq != boarded[i] || t.turn < gAir.landedAtDropOff) continue;
            const float away = Horizontal(t.position, transportAt);
            if (away < 15.0f) continue;
            const KedoVector3 d = t.position - transportAt;
            EXPECT_GT((d.x * west.x + d.z * west.z) / away, 0.9f) << i << " turn " << t.turn;
            clear = true;
            break;
        }
        EXPECT_TRUE(clear) << i << "\n" << lines;
    }

    // The collector beams over the points of its round: on the beam's turns it hangs near one of
    // them, and it has beamed over at least two.
    const KedoVector3 route[3] = {{150.0f, 20.0f, -80.0f}, {150.0f, 20.0f, 0.0f}, {190.0f, 20.0f, 40.0f}};
    ASSERT_FALSE(gAir.beaming.empty());
    bool over[3] = {};
    for (const KedoVector3& at : gAir.beaming) {
        for (int p = 0; p < 3; ++p)
            if (Horizontal(at, route[p]) < 25.0f) over[p] = true;
    }
    EXPECT_GE(int(over[0]) + int(over[1]) + int(over[2]), 2);

    WriteRunAnswers([&](std::FILE* file) {
        std::fputs(lines.c_str(), file);
        std::fputs(gAir.lines.c_str(), file);
        std::fprintf(file, "script beaming %zu\n", gAir.beaming.size());
    });
}

// The gunship, placed with its origin just above the ground, starts landed at its rest height with
// its skids posed at the last frame of its deploy cycle; the collector, placed high, starts flying
// with its skids at the cycle's first frame (folded). The poses are the keys of the disc's
// flyer.anim.txt.
TEST_F(AirRun, AFlyerPlacedLowStartsLandedOnItsLoweredGear) {
    Load("air.wld");
    struct Case {
        const char* unit;
        int deployState;
        KedoVector3 gearLeft, gearRight;
        float roll; // of the left skid about z; the right one mirrors it
    };
    const Case cases[] = {
        {"gunship", 2, {-0.6f, -0.5f, 0.0f}, {0.6f, -0.5f, 0.0f}, 0.0f},
        {"collector", 0, {-0.4f, 0.2f, 0.0f}, {0.4f, 0.2f, 0.0f}, -1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        GameObject* unit = Object(c.unit);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit->GetPhysics(), nullptr);
        EXPECT_EQ(unit->GetPhysics()->GetDeployState(), c.deployState);
        const auto* left = static_cast<const KedoObject*>(unit->Find(CalcLowerCRC("gear_l", 0)));
        const auto* right = static_cast<const KedoObject*>(unit->Find(CalcLowerCRC("gear_r", 0)));
        ASSERT_TRUE(left && right);
        const KedoVector3 at[2] = {left->GetPosition(), right->GetPosition()};
        const KedoVector3 want[2] = {c.gearLeft, c.gearRight};
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(at[i].x, want[i].x, 1e-3f) << i;
            EXPECT_NEAR(at[i].y, want[i].y, 1e-3f) << i;
            EXPECT_NEAR(at[i].z, want[i].z, 1e-3f) << i;
        }
        // A rotation about z by the roll: its quaternion's z part is sin(roll / 2).
        EXPECT_NEAR(left->GetRotation().z, std::sin(0.5f * c.roll), 1e-3f);
        EXPECT_NEAR(right->GetRotation().z, -std::sin(0.5f * c.roll), 1e-3f);
    }
    // Landed at its rest height: the skids' bottoms on the ground (0.19 under the gunship), its
    // origin 0.975 above them (half the mesh's height, the origin at the mesh's centre).
    EXPECT_NEAR(Object("gunship")->GetWorldPosition().y, 0.19f + 0.975f, 0.05f);
}

// The streamer's flame stream, triggered once (one message latches it), charges for half a second
// and then burns the puller 30 m ahead: its end effect stands where the beam stops, the object hit
// sound plays, the puller's hull falls at the damage rate, and the ammunition goes at the cost per
// second. Effects and sounds are the disc's own files; the puller has no shield to take the damage.
TEST_F(AirRun, TheStreamersBeamBurnsThePullerWithItsEndEffectAndHitSound) {
    Load("air.wld");
    GameObject* streamer = Object("streamer");
    GameObject* puller = Object("puller");
    ASSERT_TRUE(streamer && puller);
    StreamPhysics* stream = FindBehaviour<StreamPhysics>(streamer);
    ASSERT_NE(stream, nullptr);
    const StatusData* target = StatusData::Get(puller);
    const StatusData* own = StatusData::Get(streamer);
    ASSERT_TRUE(target && own);
    const float hull = target->hull;
    const float ammo = own->ammo[StatusData::kPrimary];
    stream->GetInputPort().Push(5, MessagePort::Value(1u), false);

    // Within the charge (the stream's timer below 0) nothing burns and nothing is spent.
    Run(15);
    ASSERT_LT(stream->GetStreamTimer(), 0.0f);
    EXPECT_EQ(stream->GetBeam().GetEndEmitter(0), nullptr);
    EXPECT_FLOAT_EQ(target->hull, hull);
    EXPECT_FLOAT_EQ(own->ammo[StatusData::kPrimary], ammo);
    // About half a second into the beam (the turns may hold more than one physics step each).
    Run(45);
    EXPECT_TRUE(stream->GetTriggerHeld());
    const float beam = stream->GetStreamTimer();
    ASSERT_GT(beam, 0.3f);
    EXPECT_NE(stream->GetBeam().GetStreamEmitter(0), nullptr);
    EXPECT_NE(stream->GetBeam().GetEndEmitter(0), nullptr);
    EXPECT_NE(stream->GetHitSound(), nullptr);
    // Damage and cost run on every step of the beam, the one it started on included: the beam's time
    // plus a step, at 40 and 5 a second.
    constexpr float kStep = 1.0f / 60.0f;
    EXPECT_NEAR(hull - target->hull, 40.0f * (beam + kStep), 40.0f * kStep * 0.5f);
    EXPECT_NEAR(ammo - own->ammo[StatusData::kPrimary], 5.0f * (beam + kStep), 5.0f * kStep * 0.5f);
}

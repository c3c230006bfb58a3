/*
 * Exercises the packed pad format and the lagged turn ring. The pad tests send controls through
 * Pack and Unpack and compare bytes or restored fields, using no fixture. The ring tests write a
 * config file where they need one, start the worlds so that the lag is read, then submit moves
 * marked by a heading or a pad byte to see which one is released and when.
 */
#include "game/app/NetGame.h"

#include "game/app/AppTestFixture_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

SIM_CONTROLS Axes(float throttle, float steer = 0.0f, float pitch = 0.0f, float strafe = 0.0f) {
    SIM_CONTROLS c{};
    c.throttle = throttle;
    c.steer = steer;
    c.pitch = pitch;
    c.strafe = strafe;
    return c;
}

NetGame::Move MoveWithHeading(uint8_t heading) {
    NetGame::Move m{};
    m.heading = heading;
    return m;
}

} // namespace

// Cutting toward zero treats both signs alike: 0.99 * 64 = 63.36 packs as 63, and -0.99 as -63
// where rounding down would give -64. The value 0.0156 scales to 0.9984 and is lost entirely.
TEST(PackedPad, AxesAreScaledBy64AndCutTowardZero) {
    struct Case {
        float value;
        int8_t packed;
        float unpacked;
    } cases[] = {
        {1.0f, 64, 1.0f}, {0.99f, 63, 0.984375f},    {-1.0f, -64, -1.0f}, {-0.99f, -63, -0.984375f},
        {0.0f, 0, 0.0f},  {0.015625f, 1, 0.015625f}, {0.0156f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        GamePad pad{};
        Pack(Axes(c.value), pad);
        EXPECT_EQ(int8_t(pad.bytes[0]), c.packed) << c.value;
        SIM_CONTROLS out;
        Unpack(pad, out);
        EXPECT_FLOAT_EQ(out.throttle, c.unpacked) << c.value;
    }
}

// Every axis has its own value, a multiple of 1/8 that packs exactly, so two swapped bytes or a
// lost sign would show.
TEST(PackedPad, AxisBytesFollowTheWireOrder) {
    SIM_CONTROLS c{};
    c.throttle = 0.125f;
    c.steer = 0.25f;
    c.pitch = 0.375f;
    c.strafe = 0.5f;
    c.look = -0.125f;
    c.menu_x = -0.25f;
    c.menu_y = -0.375f;
    GamePad pad{};
    Pack(c, pad);
    const int8_t want[7] = {8, 16, 24, 32, -8, -16, -24};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(int8_t(pad.bytes[i]), want[i]) << i;
}

TEST(PackedPad, FlagsTakeTheirBitsAndRoundTrip) {
    SIM_CONTROLS c{};
    c.fire_primary = true; // byte 7 bit 7
    c.squad_hold = true;   // byte 7 bit 0
    c.target_lock = true;  // byte 8 bit 7
    GamePad pad{};
    Pack(c, pad);
    EXPECT_EQ(pad.bytes[7], 0x81);
    EXPECT_EQ(pad.bytes[8], 0x80);
    c = SIM_CONTROLS{};
    c.camera_toggle = true;
    c.zoom = true;
    // The pad still holds the first pass's bytes. Pack assigns whole bytes, so the old 0x81 must
    // be replaced by 0x10, not merged with it.
    Pack(c, pad);
    EXPECT_EQ(pad.bytes[7], 0x10);
    EXPECT_EQ(pad.bytes[8], 0x40);
    SIM_CONTROLS out;
    Unpack(pad, out);
    EXPECT_TRUE(out.camera_toggle);
    EXPECT_TRUE(out.zoom);
    EXPECT_FALSE(out.fire_primary);
    EXPECT_FALSE(out.target_lock);
}

TEST(PackedPad, MenuStickAddsOneSquadOrder) {
    struct Case {
        float x, y;
        bool attack, brk, regroup, hold;
    } cases[] = {
        {0.1f, 0.2f, true, false, false, false},   // y dominates, up: attack
        {0.2f, -0.2f, false, false, true, false},  // equal magnitudes take the y branch: regroup
        {0.5f, 0.1f, false, false, false, true},   // x right: hold
        {-0.5f, 0.1f, false, true, false, false},  // x left: break
        {0.1f, 0.05f, false, false, false, false}, // inside the dead zone of 0.125
    };
    for (const Case& k : cases) {
        SIM_CONTROLS c{};
        c.menu_x = k.x;
        c.menu_y = k.y;
        GamePad pad{};
        Pack(c, pad);
        SIM_CONTROLS out;
        Unpack(pad, out);
        EXPECT_EQ(out.squad_attack, k.attack) << k.x << "," << k.y;
        EXPECT_EQ(out.squad_break, k.brk) << k.x << "," << k.y;
        EXPECT_EQ(out.squad_regroup, k.regroup) << k.x << "," << k.y;
        EXPECT_EQ(out.squad_hold, k.hold) << k.x << "," << k.y;
    }
    // A packed order bit stays set whatever the stick says.
    SIM_CONTROLS c{};
    c.squad_break = true;
    // The stick asks for attack while the break bit is already packed, so both orders must come
    // out.
    c.menu_y = 0.5f;
    GamePad pad{};
    Pack(c, pad);
    SIM_CONTROLS out;
    Unpack(pad, out);
    EXPECT_TRUE(out.squad_break);
    EXPECT_TRUE(out.squad_attack);
}

TEST(PackedPad, OutOfRangeAxesStillGiveAByte) {
    GamePad pad{};
    // Throttle takes the upper clamp, while steer and the NaN in pitch take the lower test and
    // pack as 0.
    Pack(Axes(1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()), pad);
    SIM_CONTROLS out;
    Unpack(pad, out);
    EXPECT_GE(out.throttle, -2.0f);
    EXPECT_LE(out.throttle, 2.0f);
}

// Puts the ring tests in a suite of their own on top of the AppTest fixture.
class TurnRing : public AppTest {};

TEST_F(TurnRing, LagTurnsHoldMovesBack) {
    // The file has to exist before StartWorlds, which is when the lag is read.
    Put("config.ini", "[default]\nlagTurns = 2\n");
    StartWorlds(); // the simulation world's constructor reads the setting
    EXPECT_EQ(NetGame::GetLagTurns(), 2);
    NetGame::Turns::Submit(MoveWithHeading(1));
    EXPECT_FALSE(NetGame::Turns::LoadNext());
    NetGame::Turns::Submit(MoveWithHeading(2));
    EXPECT_FALSE(NetGame::Turns::LoadNext());
    NetGame::Turns::Submit(MoveWithHeading(3));
    ASSERT_TRUE(NetGame::Turns::LoadNext()); // the third frame releases the first frame's move
    EXPECT_EQ(NetGame::Turns::GetTurn().heading, 1);
    // Two moves remain, below the three that a lag of 2 requires.
    EXPECT_FALSE(NetGame::Turns::LoadNext());
}

TEST_F(TurnRing, WithoutLagEachMoveIsReleasedAtOnceAndPadsPointIntoTheTurn) {
    StartWorlds(); // no config.ini on this disc
    EXPECT_EQ(NetGame::GetLagTurns(), 0);
    NetGame::Move m{};
    // The mark sits in the third player's pad, so reading it back through GetPad(2) also checks
    // the indexing.
    m.pad[2].bytes[0] = 42;
    NetGame::Turns::Submit(m);
    ASSERT_TRUE(NetGame::Turns::LoadNext());
    ASSERT_NE(NetGame::Turns::GetPad(2), nullptr);
    EXPECT_EQ(NetGame::Turns::GetPad(2)->bytes[0], 42);
    EXPECT_EQ(NetGame::Turns::GetPad(4), nullptr);
    EXPECT_EQ(NetGame::Turns::GetPad(-1), nullptr);
}

// Covers a negative lag, the largest lag allowed, the first value past it and one far beyond.
TEST_F(TurnRing, LagTurnsOutsideTheRingAreClamped) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {{"-5", 0}, {"62", 62}, {"63", 62}, {"1000000", 62}};
    for (const Case& c : cases) {
        std::string ini = std::string("[default]\nlagTurns = ") + c.text + "\n";
        Put("config.ini", ini);
        StartWorlds();
        EXPECT_EQ(NetGame::GetLagTurns(), c.want) << c.text;
        // Whatever was asked, a move is released once lagTurns + 1 are queued.
        for (int i = 0; i < NetGame::GetLagTurns(); ++i) {
            // At most 62 moves are queued here, so the headings 0..61 fit the byte and cannot be
            // mistaken for the final 200.
            NetGame::Turns::Submit(MoveWithHeading(uint8_t(i)));
            EXPECT_FALSE(NetGame::Turns::LoadNext()) << c.text;
        }
        NetGame::Turns::Submit(MoveWithHeading(200));
        ASSERT_TRUE(NetGame::Turns::LoadNext()) << c.text;
        // With no lag the loop above submits nothing, so 200 is itself the oldest move. With a lag
        // of 62 the ring is full at 63 moves and heading 0 comes out first.
        EXPECT_EQ(NetGame::Turns::GetTurn().heading, NetGame::GetLagTurns() == 0 ? 200 : 0) << c.text;
        // Each case needs fresh worlds to read its own config file, so the old ones are taken down
        // inside the loop. Moves still held in the ring are not drained here; the next case relies
        // on StartWorlds to empty it.
        gameSimWorld->Release();
        gameSimWorld = nullptr;
        gameVisWorld->Release();
        gameVisWorld = nullptr;
        VarSys::Done();
        host::dvd::Unmount();
        KedoFile::ClearPaths();
    }
}

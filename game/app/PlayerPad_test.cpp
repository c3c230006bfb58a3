/*
 * Checks the pad choice with both callbacks registered and with neither.
 */
#include "game/app/PlayerPad.h"

#include <gtest/gtest.h>

namespace {

bool gMatch = false;
int gShellPad = 0;

class PlayerPadTest : public testing::Test {
protected:
    // The sources are static, so they are reset to keep one test's callbacks out of the next.
    void TearDown() override { PlayerPad::SetSources({}); }
};

} // namespace

TEST_F(PlayerPadTest, AMatchPlayerHasItsOwnPadASinglePlayerTheShellsPad) {
    // Lambdas without captures convert to the plain function pointers; they read globals, so one
    // registration serves every case.
    PlayerPad::SetSources({[] { return gMatch; }, [] { return gShellPad; }});
    struct Case {
        bool match;
        int shellPad;
        int player;
        int pad;
    } cases[] = {
        {false, 2, 0, 2}, {false, 2, 3, 2}, {false, 0, 1, 0},  {false, 7, 0, 7}, // range is the caller's
        {true, 2, 0, 0},  {true, 2, 3, 3},  {true, 0, -1, -1},                   // a computer's unit: none
    };
    for (const Case& c : cases) {
        gMatch = c.match;
        gShellPad = c.shellPad;
        EXPECT_EQ(PlayerPad::Of(c.player), c.pad) << c.match << " " << c.shellPad << " " << c.player;
    }
}

TEST_F(PlayerPadTest, UnregisteredEveryPlayerIsTheFirstPads) {
    for (int player : {-1, 0, 3}) EXPECT_EQ(PlayerPad::Of(player), 0) << player;
}

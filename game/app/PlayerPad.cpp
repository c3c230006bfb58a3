/*
 * Asks registered callbacks for the pad: a running match returns the player number unchecked,
 * otherwise the shell's choice or 0 applies.
 */
#include "game/app/PlayerPad.h"

namespace {
PlayerPad::Sources gSources;
} // namespace

void PlayerPad::SetSources(const Sources& sources) {
    gSources = sources;
}

const PlayerPad::Sources& PlayerPad::GetSources() {
    return gSources;
}

int PlayerPad::Of(int player) {
    if (gSources.matchRunning && gSources.matchRunning()) return player;
    return gSources.singlePlayerPad ? gSources.singlePlayerPad() : 0;
}

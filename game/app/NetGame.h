// Lock-step turns: each frame the four local players' controls are packed into one 38-byte move
// and appended to a ring of 64 moves; the simulation takes moves out of the ring one turn at a
// time, holding back "lagTurns" of them.
#pragma once

#include "game/app/SimControls.h"

#include <cstdint>

// One player's controls in their packed 9-byte form.
struct GamePad {
    uint8_t bytes[9];
};

void Pack(const SIM_CONTROLS& controls, GamePad& pad);
void Unpack(const GamePad& pad, SIM_CONTROLS& controls);

class NetGame {
public:
    static constexpr int kRingSize = 64;
    // The most moves that can be held back: one frame's move must still fit behind them in a ring
    // that keeps one slot free.
    static constexpr int kMaxLagTurns = kRingSize - 2;

    struct Move {
        uint8_t heading; // camera heading, 0..255 for 0..360 degrees
        uint8_t spare;
        GamePad pad[4];
    };
    static_assert(sizeof(Move) == 38);

    class Turns {
    public:
        static void Submit(const Move& move);
        // Releases the next move into the current turn when more than lagTurns are queued.
        static bool LoadNext();
        // The player's 9 bytes inside the current turn's move; null for a player outside 0..3.
        static GamePad* GetPad(int player);
        static const Move& GetTurn();
        static int Queued();
    };

    // Resets the ring and reads "lagTurns" from ".\config.ini" (through the journal).
    static void Init();
    static int GetLagTurns() { return lagTurns; }
    // Clamps to 0..kMaxLagTurns (a ring of 64 cannot hold back more).
    static void SetLagTurns(int value);

private:
    static Move turns[kRingSize];
    static int head;
    static int tail;
    static Move turn;
    static int lagTurns;
};

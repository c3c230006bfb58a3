// Which pad is a player's: the pad whose controls drive the player's unit, whose camera follows
// its look stick and whose motor takes its rumble. In a match each player plays on the pad of its
// own number; a single player plays on the pad the shell settings assign.
#pragma once

class PlayerPad {
public:
    // The two answers belong to the match and the shell, above this library; they are registered
    // at start-up. Unregistered, no match runs and the single player's pad is the first.
    struct Sources {
        bool (*matchRunning)() = nullptr;
        int (*singlePlayerPad)() = nullptr;
    };
    static void SetSources(const Sources& sources);
    static const Sources& GetSources();

    // The pad of player 0 to 3; the caller checks the range before driving a pad.
    static int Of(int player);
};

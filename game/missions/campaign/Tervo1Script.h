// The Tervo1 mission's script (the speeder chase).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Tervo1Script : public ScriptFrame<81, 3, 50, 14, 16> {
public:
    void Setup() override;
    void Execute() override;

private:
    // The stanzas in their order, in groups.
    void Opening();
    void Shortcuts();
    void Chase();
    void Victory();
    void Outcome();
    // The n-th of the five fleeing speeders, from 0.
    int& Plim(int n) { return H(4 + n); }
};

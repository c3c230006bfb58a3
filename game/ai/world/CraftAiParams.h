// What a unit class tells the AI controllers it builds: the ranges at which its units engage and
// defend, their weapons' firing ranges, and the attack patterns they pick from. A craft class holds
// one, read from its "[AI]" section; a controller takes its values when it is made.
#pragma once

struct CraftAiParams {
    static constexpr int kMaxAttackPatterns = 8;

    int engageRange = 800;
    int defendRange = 300;
    int minPrimaryFiringRange = 0;
    int maxPrimaryFiringRange = 400;
    int minSecondaryFiringRange = 0;
    int maxSecondaryFiringRange = 100;
    unsigned char explicitSecondary = 0;
    unsigned int attackPatternNames[kMaxAttackPatterns] = {};
    float attackPatternValues[kMaxAttackPatterns] = {};
    int attackPatternCounts[kMaxAttackPatterns] = {};
};

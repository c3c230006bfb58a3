// The AI's mission hooks: every mission starts from the standard alliance table.
#pragma once

class AIFeature {
public:
    static constexpr int kHookKey = 344;
    // Registers the hooks (once at start-up).
    static void Install();
    // After each mission load: the alliance table as every mission starts it.
    static void PostLoad();
};

// The simulation's prediction pass flag, which the engine's sync-value recorder reads.
#pragma once

class KedoPredict {
public:
    // True while the prediction pass runs: checked sync values are then not streamed.
    static bool inProgress;
};

// Points the engine's sync-value recorder at KedoPredict::inProgress; called once at start-up.
void InstallKedoPredict();

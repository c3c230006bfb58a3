// The prediction flag until the simulation core that drives it exists.
#include "game/app/KedoPredict.h"

#include "engine/core/KedoJournal.h"

bool KedoPredict::inProgress = false;

void InstallKedoPredict() {
    KedoValue::SetPredictionFlag(&KedoPredict::inProgress);
}

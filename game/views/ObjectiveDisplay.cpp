/*
 * Keeps the last message asked for and counts the calls; removing a text only raises its counter,
 * so the stored message stays readable afterwards.
 */
#include "game/views/ObjectiveDisplay.h"

ObjectiveDisplay::Record ObjectiveDisplay::sRecord;

void ObjectiveDisplay::DisplayText(const char* key, float displayTime, float loopTime, bool subtitle) {
    sRecord.key = key ? key : "";
    sRecord.displayTime = displayTime;
    sRecord.loopTime = loopTime;
    sRecord.subtitle = subtitle;
    ++sRecord.shown;
}

void ObjectiveDisplay::RemoveText() {
    ++sRecord.removed;
}

void ObjectiveDisplay::FailAllRegularObjectives() {
    ++sRecord.failedAll;
}

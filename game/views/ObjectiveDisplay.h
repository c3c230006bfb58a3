// The objectives and the centre and subtitle messages of a mission. (Stand-in: only the timed
// messages mission scripts show with their voice lines and the failing of every objective,
// recorded, not drawn.)
#pragma once

#include <string>

class ObjectiveDisplay {
public:
    // A localised timed message (a subtitle line when subtitle is set); a negative loop time means
    // no repeat.
    static void DisplayText(const char* key, float displayTime, float loopTime, bool subtitle);
    // Ends the centre message early.
    static void RemoveText();
    // Marks every open objective that is not a bonus failed (the mission is lost).
    static void FailAllRegularObjectives();

    // What was asked for last, and how often; for the callers' tests.
    struct Record {
        std::string key;
        float displayTime = 0.0f;
        float loopTime = 0.0f;
        bool subtitle = false;
        int shown = 0;
        int removed = 0;
        int failedAll = 0;
    };
    static Record sRecord;
};

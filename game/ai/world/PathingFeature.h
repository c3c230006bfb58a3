// The planner's mission hooks: after each mission load the AI grid of the mission is read for the
// world's terrain; after each mission the pending request is abandoned and the planner emptied.
#pragma once

class Terrain;

class PathingFeature {
public:
    static constexpr int kPostLoadKey = 5480;
    static constexpr int kPostRunKey = 124;

    // Adds the hooks (once; a second call changes nothing).
    static void Register();
    static void PostLoad();
    static void PostRun();
};

// The mission file's name cut at its last "." with ".AIM", read for the terrain (an empty grid when
// there is none); false when the grid is missing, short or refused (reported).
bool InitPathing();
bool InitPathing(const Terrain* terrain, const char* missionName);
void CleanPathing();

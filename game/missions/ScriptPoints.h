// Paths and path points as scripts name them: a path of the mission's designer paths by name, and
// its point n counted from 0, n of 0 or less giving the first point.
#pragma once

class Path;
class Region;
struct PathPoint;

class ScriptPoints {
public:
    // Null when there is no simulation world or no such path.
    static Path* FindPath(const char* name);
    // Null when the path is missing or has no point n.
    static const PathPoint* FindPoint(const char* path, int n);
    // Null when there is no region of that name.
    static Region* FindRegion(const char* name);
};

#include "game/missions/ScriptPoints.h"

#include "game/ai/paths/Path.h"
#include "game/app/GameWorlds.h"

Path* ScriptPoints::FindPath(const char* name) {
    return gameSimWorld && name ? gameSimWorld->GetPathList().Find(name) : nullptr;
}

const PathPoint* ScriptPoints::FindPoint(const char* path, int n) {
    const Path* found = FindPath(path);
    if (!found || found->GetPointCount() == 0) return nullptr;
    if (n < 0) n = 0;
    return n < found->GetPointCount() ? &found->GetPoint(n) : nullptr;
}

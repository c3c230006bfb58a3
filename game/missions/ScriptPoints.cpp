/*
 * Answers scripts' lookups of paths, path points and regions, and reports each non-null name with
 * its outcome to the name audit, misses included. A point lookup goes through the path lookup, so
 * it reports the path first and the point only when the path exists.
 */
#include "game/missions/ScriptPoints.h"

#include "game/ai/Region.h"
#include "game/ai/paths/Path.h"
#include "game/app/GameWorlds.h"
#include "game/missions/utility/NameAudit.h"

// The lookups scripts make: each name asked is kept for the name audit.
Path* ScriptPoints::FindPath(const char* name) {
    Path* found = gameSimWorld && name ? gameSimWorld->GetPathList().Find(name) : nullptr;
    if (name) NameAudit::Ask(NameAudit::kPath, name, found != nullptr);
    return found;
}

Region* ScriptPoints::FindRegion(const char* name) {
    Region* found = name ? Region::GetRegion(name) : nullptr;
    if (name) NameAudit::Ask(NameAudit::kRegion, name, found != nullptr);
    return found;
}

const PathPoint* ScriptPoints::FindPoint(const char* path, int n) {
    const Path* found = FindPath(path);
    if (!found) return nullptr;
    if (n < 0) n = 0;
    // An empty path fails this even for point 0, so GetPoint is called only with an index in
    // range.
    const bool has = n < found->GetPointCount();
    NameAudit::AskPoint(path, n, has);
    return has ? &found->GetPoint(n) : nullptr;
}

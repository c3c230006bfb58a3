/*
 * Fills a path's fields from a ready name CRC or from text, and reads its points by position.
 */
#include "game/ai/paths/Path.h"

KEDO_TYPE_DEFINE(Path);

Path::Path(unsigned int nameCRC, unsigned int id_, PathType type_, PathSpeedType speedType_,
           float speedValue_)
    : id(id_), type(type_), speedType(speedType_), speedValue(speedValue_) {
    mNameCRC = nameCRC;
}

Path::Path(const char* name, unsigned int id_, PathType type_, PathSpeedType speedType_, float speedValue_)
    : id(id_), type(type_), speedType(speedType_), speedValue(speedValue_) {
    SetName(name);
}

Path::~Path() {
    points.RemoveAll();
}

// Walks from the head; an index past the end gives the last point. The list must not be empty.
const PathPoint& Path::GetPoint(int i) const {
    auto* node = points.GetFirst();
    while (i-- > 0 && node->GetNext()) node = node->GetNext();
    return node->GetValue();
}

// World-file loading: the numbers it sets and the placement of relatively placed objects.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class FScope;
class KedoObject;

// Set by the world file's "Version" entry; kept from mission to mission.
extern int version;
extern int saveType;
extern char skyName[256];

void WorldScopeHandler(FScope* entry);

// inverse(A) x R, A being the attachment node's local matrix (the prototype's first child, or its
// last from version 2 on) and R the relative orientation and position.
void PlaceRelative(KedoObject* prototype, const KedoQuaternion& relRot, const KedoVector3& relPos,
                   KedoQuaternion& orientation, KedoVector3& position);

struct WorldFileStats {
    static int entries;
    static int lights;
};

// A route asked of the planner: the requester keeps a reference and polls done, then reads
// succeeded and the points.
#pragma once

#include "game/ai/paths/AiPath.h"

class PathRequest : public AiPath {
public:
    bool done = false;
    bool succeeded = false;
};

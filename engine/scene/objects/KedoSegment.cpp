// The portable segment's type identity; its operations are the empty segment's, in the header.
#include "engine/scene/objects/KedoSegment.h"

KEDO_TYPE_DEFINE(KedoSegment);

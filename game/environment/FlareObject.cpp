/*
 * Registers the flare node type and stores its drawing values unchanged.
 */
#include "game/environment/FlareObject.h"

KEDO_TYPE_DEFINE(FlareObject);

FlareObject::FlareObject(const KedoColor& c, float s, float r) : colour(c), size(s), range(r) {}

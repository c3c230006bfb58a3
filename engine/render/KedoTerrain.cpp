// The renderer's terrain base: its type id.
#include "engine/render/KedoTerrain.h"

KEDO_TYPE_DEFINE(KedoTerrain);

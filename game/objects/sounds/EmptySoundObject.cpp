/*
 * Supplies the out-of-line type definition for a class whose methods are all inline.
 */
#include "game/objects/sounds/EmptySoundObject.h"

KEDO_TYPE_DEFINE(EmptySoundObject);

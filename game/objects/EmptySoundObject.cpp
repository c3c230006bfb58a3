/*
 * Defines the type information of EmptySoundObject and nothing more.
 */
#include "game/objects/EmptySoundObject.h"

KEDO_TYPE_DEFINE(EmptySoundObject);

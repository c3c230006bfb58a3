/*
 * Supplies the out-of-line definition that goes with the class's KEDO_TYPE declaration.
 */
#include "game/ai/Rv_Controller.h"

KEDO_TYPE_DEFINE(Rv_Controller);

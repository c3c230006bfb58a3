// Passes of a draw that add projected shadows to the current stage set. (Stand-in: until the shadow
// camera exists they add nothing and take no shadow camera.) The texture-light pass is the render
// state's (gcRenderState.h).
#pragma once

#include "engine/render/gc/gcVTM.h"

class KedoCamera;

// Adds as many of the shadow cameras as fit into the free stages; returns how many it took.
int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);
// The same for a separate alpha pass of remaining shadow cameras.
int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);

// Passes of a draw that add projected shadows to the current stage set. (Stand-in: until the shadow
// camera exists they add nothing and take no shadow camera.) The texture-light pass is the render
// state's (gcRenderState.h).
#pragma once

class KedoCamera;

// Adds as many of the shadow cameras as fit into the free stages; returns how many it took.
int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);
// The same for a separate alpha pass of remaining shadow cameras.
int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);

// The texture pager's scene brackets and use marks. (Stand-in: nothing is paged yet.)
class KedoSurface;
void gcVTMBeginScene();
void gcVTMEndScene();
void gcVTMUse(KedoSurface* surface);

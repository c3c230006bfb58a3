// Passes of a draw that the render-state module adds to the current stage set: texture lights and
// projected shadows. (Stand-in: until the render-state module provides them, they add nothing: no
// texture light is drawn and no shadow camera is taken.)
#pragma once

class KedoCamera;

// Adds the stages of the active texture lights that touch the current draw.
void SetTextureLights(KedoCamera* camera);
// Adds as many of the shadow cameras as fit into the free stages; returns how many it took.
int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);
// The same for a separate alpha pass of remaining shadow cameras.
int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);

// The texture pager's scene brackets and use marks. (Stand-in: nothing is paged yet.)
class KedoSurface;
void gcVTMBeginScene();
void gcVTMEndScene();
void gcVTMUse(KedoSurface* surface);

// Passes of a draw, on the stages left free by its material, in the order gcCamera's draw set-up
// adds them: a constant colour, the texture lights, the specular channel, then the shadow-camera
// maps projected onto the object being drawn.
//
// The shadow passes both walk the shadow cameras in order, one texture stage each, the position
// through the object's model matrix and the camera's map matrix: the projected pass darkens the
// colour by the summed maps (halved), the alpha pass (for cameras that did not fit, drawn as a
// further pass of the same geometry) puts the halved sum into alpha over black. A walk ends after
// the last camera or once 14 stages, 7 coordinates or 7 maps are in use.
#pragma once

#include "engine/render/KedoRenderItem.h"
#include "engine/render/gc/gcVTM.h"

class KedoCamera;

// One more stage: previous colour times a constant colour, or plus it when add is set.
void SetColorPass(KedoColorValue colour, bool add);
// Three stages for each active texture light, at most two lights, while enough stages, texture
// coordinates, maps and matrices are free: light map and fall-off alphas summed in register 0, then
// previous + light colour x (1 - register 0).
void SetTextureLights(KedoCamera* camera);
// One more stage that adds the specular channel, through the camera's stage set-up.
void SetSpecularPass(KedoCamera* camera);

// Adds as many of the shadow cameras as fit into the free stages and returns how many it examined
// (0 when none was used). `weights`: the positions are already in world space (skinned), so the
// model matrix is the identity. `other`: only cameras with the shadow-light flag (0x40) are used.
int SetProjShadowPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);
// The same for a separate alpha pass of remaining shadow cameras.
int SetShadowAlphaPass(KedoCamera* camera, KedoCamera** shadowCameras, int count, bool weights, bool other);

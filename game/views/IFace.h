// The static core of the 2D interface: plain or textured screen rectangles drawn straight through a
// given camera, the television safe frame, and the console's mirror hook.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoCamera;
class KedoMaterial;

// A rectangle: left, top, right, bottom.
template <class T>
struct KedoArea {
    T left;
    T top;
    T right;
    T bottom;
};

class IFace {
public:
    // Draws `area` in `colour`, textured with `material` when there is one (blended by the colour's
    // alpha when there is none), over the texture rectangle `uv` or the whole texture. A null
    // camera draws nothing.
    static void RenderRectangle(KedoCamera* camera, const KedoArea<int>& area, KedoColor colour,
                                KedoMaterial* material, const KedoArea<float>* uv);
    // A one-pixel blue outline 15 pixels inside the camera's viewport: from the absolute left and
    // top edges of the screen and from the viewport's right and bottom edges.
    static void RenderSafeFrame(KedoCamera* camera);
    // The console's mirror of each displayed line; this system shows console lines nowhere else,
    // so it does nothing.
    static void ConsoleWrite(const char* text, unsigned int colour);

    static KedoRenderState renderStates[4];
};

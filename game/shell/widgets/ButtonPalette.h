// The standard colours of the shell's buttons by state: white for the normal and the further look,
// light blue highlighted, grey disabled.
#pragma once

#include "engine/render/KedoRenderItem.h"

inline constexpr KedoColorValue kButtonWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr KedoColorValue kButtonHighlight{0.5f, 0.75f, 1.0f, 1.0f};
inline constexpr KedoColorValue kButtonGrey{0.5f, 0.5f, 0.5f, 1.0f};

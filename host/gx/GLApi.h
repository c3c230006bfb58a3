// The OpenGL 3.3 core entry points, linked directly from the system's GL dispatch library (which
// serves both SDL's window contexts and EGL's offscreen ones).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

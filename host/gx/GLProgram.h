// Compiling and linking GLSL programs, with the driver's log on failure.
#pragma once

#include "host/gx/GLApi.h"

#include <string>

namespace host::gx {

// 0 with the compiler's or linker's log in `log` on failure. Attribute locations are bound by
// the sources' layout qualifiers.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log);

} // namespace host::gx

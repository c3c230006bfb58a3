// GLSL compilation for the back end's own programs and the generated ones.
#include "host/gx/GLProgram.h"

#include <vector>

namespace host::gx {

namespace {

// Returns a shader name the caller must delete, or 0 after deleting the failed one itself. `log`
// is written only on failure, with a prefix naming the stage, so LinkProgram can pass the same
// string to both calls.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed char keeps the buffer non-empty and terminated even if the driver
        // reports a log length of 0.
        std::vector<char> text(std::size_t(length) + 1, 0);
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log = std::string(type == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ") + text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        // The vertex shader belongs to no program yet, so it has to be released here.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it along with the program. From here on
    // the program is the one object to clean up, whether linking succeeds or not.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(std::size_t(length) + 1, 0);
        glGetProgramInfoLog(program, length, nullptr, text.data());
        log = std::string("link: ") + text.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace host::gx

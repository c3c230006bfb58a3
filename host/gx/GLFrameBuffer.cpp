// The EFB is stored top line first (row 0 of the GL texture is the top of the picture): the
// vertex stage flips clip-space y, so copies into textures and pictures need no flipping and
// match the row order of decoded textures.
#include "host/gx/GLFrameBuffer.h"

#include "host/gx/GLProgram.h"
#include "host/os/OS.h"

#include <algorithm>
#include <string>

namespace host::gx {

namespace {

// One triangle covering the viewport, from gl_VertexID; `pos` runs 0..1 over the viewport.
const char* kFullScreenVertex = R"(#version 330 core
out vec2 pos;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    pos = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Samples rect (uv origin and extent) of the texture; flipY for the window's bottom-up rows.
const char* kBlitFragment = R"(#version 330 core
in vec2 pos;
out vec4 color;
uniform sampler2D tex;
uniform vec4 rect;
uniform int flipY;
void main() {
    vec2 p = vec2(pos.x, flipY != 0 ? 1.0 - pos.y : pos.y);
    color = texture(tex, rect.xy + p * rect.zw);
}
)";

// Texture copy: each destination texel is one source texel, or with box > 0 the mean of the
// 2x2 block it covers, as the console's copy with its mip filter does.
const char* kBoxFragment = R"(#version 330 core
out vec4 color;
uniform sampler2D tex;
uniform sampler2D depthTex;
uniform ivec2 origin;
uniform int box;
uniform int mode;
uniform vec4 levels;
vec4 fetch(ivec2 p) {
    if (mode == 11) {
        float z = texelFetch(depthTex, p, 0).r;
        return vec4(z);
    }
    return texelFetch(tex, p, 0);
}
void main() {
    ivec2 d = ivec2(gl_FragCoord.xy);
    vec4 c;
    if (box != 0) {
        ivec2 s = origin + d * 2;
        vec4 sum = fetch(s) + fetch(s + ivec2(1, 0)) + fetch(s + ivec2(0, 1)) + fetch(s + ivec2(1, 1));
        c = floor(sum * 255.0 / 4.0 + 0.5) / 255.0;
    } else {
        c = fetch(origin + d);
    }
    // Intensity as the console's copy computes luma from RGB.
    float y = clamp(0.257 * c.r + 0.504 * c.g + 0.098 * c.b + 16.0 / 255.0, 0.0, 1.0);
    if (mode == 1) c.a = 1.0;
    else if (mode == 2) c = vec4(y);
    else if (mode == 3) c = vec4(y, y, y, c.a);
    else if (mode == 4) c = c.rrrr;
    else if (mode == 5) c = c.gggg;
    else if (mode == 6) c = c.bbbb;
    else if (mode == 7) c = c.aaaa;
    else if (mode == 8) c = c.rrra;
    else if (mode == 9) c = c.rrrg;
    else if (mode == 10) c = c.gggb;
    color = floor(c * levels + 0.5) / levels;
}
)";

// A plain copy of texels, drawn rather than copied by the driver so that it queues behind the
// drawing that made the source instead of waiting for it.
const char* kTexelFragment = R"(#version 330 core
out vec4 color;
uniform sampler2D tex;
void main() {
    color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0);
}
)";

// Display copy: line scaling, the three-line vertical filter (coefficient sums for the line
// above, the line itself and the line below, in 64ths) and gamma.
// GAMMA is 0 for a gamma of 1, which needs no power.
const char* kDisplayFragment = R"(
out vec4 color;
uniform sampler2D tex;
uniform ivec4 src;
uniform int dstHeight;
uniform vec3 weights;
uniform float invGamma;
vec3 line(int x, int y) {
    return texelFetch(tex, ivec2(x, clamp(y, src.y, src.y + src.w - 1)), 0).rgb;
}
void main() {
    ivec2 d = ivec2(gl_FragCoord.xy);
    int x = src.x + d.x;
    int y = src.y + int(floor((float(d.y) + 0.5) * float(src.w) / float(dstHeight)));
    vec3 c = line(x, y - 1) * weights.x + line(x, y) * weights.y + line(x, y + 1) * weights.z;
    c = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.001) / 255.0;
#if GAMMA
    c = pow(c, vec3(invGamma));
#endif
    color = vec4(c, 1.0);
}
)";

std::string DisplayFragment(bool gamma) {
    // GLSL wants the version directive ahead of everything else, so the shared body carries none
    // and the GAMMA define is slipped in between the two.
    return std::string("#version 330 core\n#define GAMMA ") + (gamma ? "1" : "0") + "\n" + kDisplayFragment;
}

// Returns 0 after reporting the linker's log, so callers must test the result before drawing with
// it.
GLuint MakeProgram(const char* fragment) {
    std::string log;
    GLuint program = LinkProgram(kFullScreenVertex, fragment, log);
    if (!program) host::os::Report("gx: cannot build a copy program: %s\n", log.c_str());
    return program;
}

// Allocates storage with undefined contents and leaves the new texture bound on the active unit.
// The caller owns the name.
GLuint NewTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture has a single level. Limiting the range to level 0 keeps it complete even if a
    // filter that uses mip levels is set later.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

// Copy passes draw with a clean pipeline and restore nothing: the back end re-applies its
// state before each draw.
void PlainPipeline() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    // A preceding draw may have masked off colour or alpha, which would leave stale channels in a
    // copy. The depth mask needs no reset, since nothing writes depth while the depth test is off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

// Builds the buffers from scratch, dropping the old ones and all pictures with them. On failure
// everything is released again and the size reads 0 x 0.
bool GLFrameBuffer::Create(int width, int height) {
    Destroy();
    width_ = width;
    height_ = height;
    color_ = NewTexture(width, height);
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // This framebuffer starts without an attachment; each copy pass attaches its target and
    // detaches it afterwards. The vertex array stays empty, but the core profile requires one to
    // be bound for a draw.
    glGenFramebuffers(1, &copyFbo_);
    glGenVertexArrays(1, &vao_);
    if (!complete) {
        host::os::Report("gx: the embedded frame buffer cannot be made\n");
        Destroy();
        return false;
    }
    const float black[4] = {0, 0, 0, 0};
    // New storage has undefined contents, so tracking restarts with nothing touched. The full-size
    // clear is only queued here; Settle performs it on every pixel before the first use.
    touched_ = Box{};
    first_ = outside_ = Cleared{};
    ClearRect(0, 0, width, height, black, 1.0f, false);
    return true;
}

// Builds a program at its first use and keeps it in the given member. After a failed build the
// member stays 0, so the next call tries again.
GLuint GLFrameBuffer::CopyProgram(GLuint& program, const char* fragment) const {
    if (!program) program = MakeProgram(fragment);
    return program;
}

void GLFrameBuffer::Destroy() {
    // A picture that was numbered but never drawn holds texture 0, which glDeleteTextures ignores.
    for (auto& [address, picture] : pictures_) glDeleteTextures(1, &picture.texture);
    pictures_.clear();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteTextures(1, &depth_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (blitProgram_) glDeleteProgram(blitProgram_);
    if (boxProgram_) glDeleteProgram(boxProgram_);
    if (dispProgram_) glDeleteProgram(dispProgram_);
    if (gammaProgram_) glDeleteProgram(gammaProgram_);
    if (texelProgram_) glDeleteProgram(texelProgram_);
    // Zeroed names make a second Destroy harmless and make CopyProgram build its programs anew
    // after the next Create.
    fbo_ = copyFbo_ = color_ = depth_ = vao_ = blitProgram_ = boxProgram_ = dispProgram_ = gammaProgram_ =
        texelProgram_ = 0;
    // A clear still waiting belongs to the buffers just deleted and must not run on the next ones.
    clear_.waiting = false;
    width_ = height_ = 0;
}

void GLFrameBuffer::Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    // Create calls Destroy, which deletes the texture of every picture it finds. Moving the map
    // aside lets finished pictures outlive a change of size, while the buffer's own contents are
    // lost. The explicit clear below guarantees an empty map, as a moved-from one has unspecified
    // contents.
    auto pictures = std::move(pictures_);
    pictures_.clear();
    Create(width, height);
    pictures_ = std::move(pictures);
}

// Performs the waiting clear but does not bring the area outside touched_ up to date. Code that
// goes on to draw or read must also announce its rectangle through Writing or Reading.
void GLFrameBuffer::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    Settle();
}

void GLFrameBuffer::ClearRect(int x, int y, int w, int h, const float rgba[4], float depth,
                              bool keepAlphaOpaque) {
    // Only one clear can wait at a time, so an earlier one is carried out before its record is
    // overwritten. The rectangle is stored as given and clamped when Settle runs it.
    Settle();
    clear_.waiting = true;
    clear_.x = x, clear_.y = y, clear_.w = w, clear_.h = h;
    for (int i = 0; i < 4; ++i) clear_.rgba[i] = rgba[i];
    clear_.depth = depth;
    clear_.keepAlphaOpaque = keepAlphaOpaque;
}

// Turns origin and size into corners, with the right and bottom edges exclusive. In a buffer 640
// wide, x -10 with width 30 gives 0 to 20. The sum is formed in 64 bits so that a huge origin plus
// size cannot overflow, and a negative size counts as empty.
GLFrameBuffer::Box GLFrameBuffer::Clamped(int x, int y, int w, int h) const {
    const auto clamp = [](int64_t v, int limit) { return int(std::clamp<int64_t>(v, 0, limit)); };
    return Box{clamp(x, width_), clamp(y, height_), clamp(int64_t(x) + std::max(w, 0), width_),
               clamp(int64_t(y) + std::max(h, 0), height_)};
}

// An empty inner box lies inside any other, even an empty one, so clears and accesses that miss
// the buffer cause no restoring.
bool GLFrameBuffer::Inside(const Box& inner, const Box& outer) {
    return inner.Empty() ||
           (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

// Returns the bounding box, which can cover pixels that neither input holds: (0,0)-(10,10) with
// (20,20)-(30,30) also takes in (15,15). Such pixels must hold correct values before touched_
// grows over them, which is why RestoreOutside runs first.
GLFrameBuffer::Box GLFrameBuffer::Union(const Box& a, const Box& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The state a clear changes (scissor, write masks) is applied again before every draw.
void GLFrameBuffer::ClearBox(const Box& box, const Cleared& values) const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (box.x0 == 0 && box.y0 == 0 && box.x1 == width_ && box.y1 == height_) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    }
    // glClear obeys the scissor and the write masks, so masks left by a draw would make parts of
    // the clear fail silently.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(values.rgba[0], values.rgba[1], values.rgba[2], values.rgba[3]);
    glClearDepth(values.depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Pixels outside touched_ should read as first_ but may really hold outside_, the values of a
// later clear that was widened to the whole buffer. This writes first_ back into them, and must
// run before anything reads them or touched_ grows. It may bind the EFB, so a pass with another
// target has to bind that afterwards.
void GLFrameBuffer::RestoreOutside() const {
    if (outside_ == first_) return;
    // Four boxes that do not overlap surround the touched one: full-width strips above and below,
    // then the left and right pieces between them. With touched (100,100)-(200,200) in 640 x 528,
    // they are (0,0)-(640,100), (0,200)-(640,528), (0,100)-(100,200) and (200,100)-(640,200).
    const Box& t = touched_;
    const Box parts[4] = {
        {0, 0, width_, t.y0}, {0, t.y1, width_, height_}, {0, t.y0, t.x0, t.y1}, {t.x1, t.y0, width_, t.y1}};
    for (const Box& part : parts)
        if (!part.Empty()) ClearBox(part, first_);
    outside_ = first_;
}

// Carries out the waiting clear, if there is one. Either the whole buffer is cleared and the
// surplus remembered in outside_, or just the box is cleared and added to touched_.
void GLFrameBuffer::Settle() const {
    if (!clear_.waiting) return;
    clear_.waiting = false;
    Cleared values;
    std::copy(clear_.rgba, clear_.rgba + 4, values.rgba);
    // Overrides the requested alpha with 1, the value that a buffer without an alpha channel has
    // to keep.
    if (clear_.keepAlphaOpaque) values.rgba[3] = 1.0f;
    values.depth = clear_.depth;
    const Box box = Clamped(clear_.x, clear_.y, clear_.w, clear_.h);
    if (box.Empty()) return;
    if (Inside(touched_, box)) {
        // Every pixel that differs from the first clear is cleared: the rest may take the same
        // values until something draws into them or reads them.
        ClearBox(Box{0, 0, width_, height_}, values);
        // The pixels outside the box were not meant to change, so the difference is recorded for
        // RestoreOutside to undo on demand. If the values equal first_, the whole buffer is back
        // in its first state and nothing counts as touched.
        outside_ = values;
        touched_ = values == first_ ? Box{} : box;
        return;
    }
    // The order matters: RestoreOutside fills all that lies outside the old touched_, so running
    // it after ClearBox would wipe the part of the new clear that lies there. A box within
    // touched_ leaves the bounds alone and needs no restoring.
    if (!Inside(box, touched_)) RestoreOutside();
    ClearBox(box, values);
    touched_ = Union(touched_, box);
}

// To be called before drawing into the rectangle. Restoring comes ahead of the union because it
// works from the old bounds; once they have grown, stale pixels between the old box and the new
// one would pass as real contents.
void GLFrameBuffer::Writing(int x, int y, int w, int h) {
    const Box box = Clamped(x, y, w, h);
    if (Inside(box, touched_)) return;
    RestoreOutside();
    touched_ = Union(touched_, box);
}

// Reading changes no pixel's meaning, so touched_ stays as it is. Once restored, outside_ equals
// first_ and further reads cost nothing until another widened clear.
void GLFrameBuffer::Reading(int x, int y, int w, int h) const {
    if (!Inside(Clamped(x, y, w, h), touched_)) RestoreOutside();
}

void GLFrameBuffer::CopyToTexture(int srcX, int srcY, int srcW, int srcH, bool boxFilter, CopyMode mode,
                                  const int bits[4], GLuint& dst, int& dstW, int& dstH) {
    // The origin is clamped first so that at least one column and one row remain for the size
    // clamps below. This relies on a buffer of at least one pixel, so Create must have succeeded.
    srcX = std::clamp(srcX, 0, width_ - 1);
    srcY = std::clamp(srcY, 0, height_ - 1);
    srcW = std::clamp(srcW, 1, width_ - srcX);
    srcH = std::clamp(srcH, 1, height_ - srcY);
    // The box filter halves each side, rounding down but never to 0: 320 x 240 gives 160 x 120,
    // and a width of 5 gives 2.
    int w = boxFilter ? std::max(srcW / 2, 1) : srcW;
    int h = boxFilter ? std::max(srcH / 2, 1) : srcH;
    // The caller's texture is reused while its size fits; otherwise it is deleted and replaced
    // through the reference. Other copies of the old name are then invalid.
    if (!dst || dstW != w || dstH != h) {
        if (dst) glDeleteTextures(1, &dst);
        dst = NewTexture(w, h);
        dstW = w;
        dstH = h;
    }
    if (!CopyProgram(boxProgram_, kBoxFragment)) return;
    // Settle and Reading may bind the EFB in order to clear it, so both must come before copyFbo_
    // is bound. Done later, they would send the copy's draw into the EFB it samples.
    Settle();
    Reading(srcX, srcY, srcW, srcH);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
    PlainPipeline();
    glViewport(0, 0, w, h);
    glUseProgram(boxProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(glGetUniformLocation(boxProgram_, "tex"), 0);
    glUniform2i(glGetUniformLocation(boxProgram_, "origin"), srcX, srcY);
    glUniform1i(glGetUniformLocation(boxProgram_, "box"), boxFilter ? 1 : 0);
    glUniform1i(glGetUniformLocation(boxProgram_, "mode"), int(mode));
    // Highest value per channel for the shader's rounding: 5 bits give 31, 6 give 63 and 8 give
    // 255. At 5 bits an input of 0.5 becomes floor(15.5 + 0.5) / 31 = 16/31.
    glUniform4f(glGetUniformLocation(boxProgram_, "levels"), float((1 << bits[0]) - 1),
                float((1 << bits[1]) - 1), float((1 << bits[2]) - 1), float((1 << bits[3]) - 1));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glUniform1i(glGetUniformLocation(boxProgram_, "depthTex"), 1);
    // Unit 0 is made active again because helpers such as NewTexture and Poke bind on whichever
    // unit is current.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Detaching keeps copyFbo_ from holding on to a texture that its owner may sample or delete
    // next. copyFbo_ itself stays bound, so Bind is needed before drawing into the EFB again.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void GLFrameBuffer::CopyToPicture(const void* address, int srcX, int srcY, int srcW, int srcH, int dstHeight,
                                  const uint8_t vfilter[7], float gamma, bool draw) {
    // The lookup creates an entry at the first copy to an address. The number rises even when
    // nothing is drawn, so LatestPicture still follows the order of copies; an existing texture
    // then keeps its older image.
    Picture& picture = pictures_[address];
    picture.generation = nextGeneration_++;
    // Numbering alone touches no GL object, so it also serves before the buffers exist.
    if (!draw) return;
    srcX = std::clamp(srcX, 0, width_ - 1);
    srcY = std::clamp(srcY, 0, height_ - 1);
    srcW = std::clamp(srcW, 1, width_ - srcX);
    srcH = std::clamp(srcH, 1, height_ - srcY);
    // The shader divides by this height when it picks source lines, so it may not be 0.
    dstHeight = std::clamp(dstHeight, 1, 1024);
    // Built at the first picture drawn: headless, most runs draw none, and a shader build is a
    // large part of the software rasteriser's start.
    const float invGamma = gamma > 0.0f ? 1.0f / gamma : 1.0f;
    GLuint& program = invGamma != 1.0f ? gammaProgram_ : dispProgram_;
    if (!program) program = MakeProgram(DisplayFragment(invGamma != 1.0f).c_str());
    if (!program) return;
    if (!picture.texture || picture.width != srcW || picture.height != dstHeight) {
        if (picture.texture) glDeleteTextures(1, &picture.texture);
        picture.texture = NewTexture(srcW, dstHeight);
        picture.width = srcW;
        picture.height = dstHeight;
    }
    Settle();
    Reading(srcX, srcY, srcW, srcH);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
    PlainPipeline();
    glViewport(0, 0, srcW, dstHeight);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glUniform4i(glGetUniformLocation(program, "src"), srcX, srcY, srcW, srcH);
    glUniform1i(glGetUniformLocation(program, "dstHeight"), dstHeight);
    // Seven coefficients fold into three line weights. The set 8, 8, 10, 12, 10, 8, 8 gives 16/64,
    // 32/64 and 16/64, that is 0.25, 0.5 and 0.25, which sum to 1 and keep the brightness.
    glUniform3f(glGetUniformLocation(program, "weights"), float(vfilter[0] + vfilter[1]) / 64.0f,
                float(vfilter[2] + vfilter[3] + vfilter[4]) / 64.0f, float(vfilter[5] + vfilter[6]) / 64.0f);
    // In the variant without gamma this uniform is unused, its location is -1, and GL ignores the
    // call.
    glUniform1f(glGetUniformLocation(program, "invGamma"), invGamma);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// Works on two textures given by the caller and so settles no EFB clear. They must be different
// textures, since sampling the one being drawn into is undefined.
void GLFrameBuffer::CopyTexels(GLuint src, GLuint dst, int width, int height) {
    if (!CopyProgram(texelProgram_, kTexelFragment)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
    PlainPipeline();
    glViewport(0, 0, width, height);
    glUseProgram(texelProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    glUniform1i(glGetUniformLocation(texelProgram_, "tex"), 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// Null means nothing was ever copied to this address. A picture that is found may still have
// texture 0, if its copies were numbered without being drawn.
const GLFrameBuffer::Picture* GLFrameBuffer::FindPicture(const void* address) const {
    auto it = pictures_.find(address);
    return it == pictures_.end() ? nullptr : &it->second;
}

const void* GLFrameBuffer::LatestPicture() const {
    const void* latest = nullptr;
    uint64_t generation = 0;
    for (const auto& [address, picture] : pictures_) {
        // The comparison is strict and starts from 0, so an entry numbered 0 is never chosen, and
        // an empty map yields null.
        if (picture.generation > generation) latest = address, generation = picture.generation;
    }
    return latest;
}

// Rows come out top line first, as the picture is stored, with the bytes of each pixel in the
// order R, G, B, A. The call waits for the GPU to finish the picture and leaves copyFbo_ bound.
void GLFrameBuffer::ReadPicture(const Picture& picture, std::vector<uint32_t>& rgba) const {
    rgba.assign(std::size_t(picture.width) * std::size_t(picture.height), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

uint32_t GLFrameBuffer::Peek(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint8_t p[4] = {};
    // Bind selects the EFB for glReadPixels and runs the waiting clear; Reading then makes sure
    // that this pixel holds its proper value and not that of a widened clear.
    Bind();
    Reading(x, y, 1, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Packs the bytes as ARGB, so opaque red, read as 255, 0, 0, 255, returns 0xFFFF0000. Poke
    // takes the same layout.
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void GLFrameBuffer::Poke(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t p[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    // The waiting clear has to run first, or it would later erase the pixel written here. Writing
    // then adds the pixel to touched_, so that RestoreOutside leaves it alone.
    Settle();
    Writing(x, y, 1, 1);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Updates the colour texture directly, whichever framebuffer is bound. The depth at this pixel
    // does not change.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
}

// Draws into whatever framebuffer and viewport the caller has set, as it binds neither.
void GLFrameBuffer::DrawTexture(GLuint texture) const {
    if (!CopyProgram(blitProgram_, kBlitFragment)) return;
    PlainPipeline();
    glUseProgram(blitProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Scaled to the window: filtered (the copy passes read texels directly and ignore this).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glUniform1i(glGetUniformLocation(blitProgram_, "tex"), 0);
    glUniform4f(glGetUniformLocation(blitProgram_, "rect"), 0.0f, 0.0f, 1.0f, 1.0f);
    // Window rows run bottom up while pictures are stored top line first. With the flip, the
    // bottom of the window samples y = 1, the last line of the picture.
    glUniform1i(glGetUniformLocation(blitProgram_, "flipY"), 1);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace host::gx

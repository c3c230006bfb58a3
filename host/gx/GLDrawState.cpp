// Mapping the state's pixel pipeline onto GL state, and the uniforms of the generated programs.
#include "host/gx/GLDrawState.h"

#include <algorithm>
#include <cmath>

namespace host::gx {

namespace {

// The masked value of `f` is the table index, so the entries must stay in the numeric order of
// CompareFunc. The mask also keeps a stray value inside the eight entries.
GLenum CompareGl(CompareFunc f) {
    static const GLenum map[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return map[f & 7];
}

// Factor 2 and 3 mean the other side's colour; alpha factors read the TEV alpha from the second
// output, so the destination-alpha constant stored by the first does not change blending.
GLenum SrcFactorGl(BlendFactor f) {
    static const GLenum map[8] = {GL_ZERO,       GL_ONE,
                                  GL_DST_COLOR,  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA,
                                  GL_DST_ALPHA,  GL_ONE_MINUS_DST_ALPHA};
    return map[f & 7];
}
// This differs from the source table in entries 2 and 3 alone, where the other side's colour is
// now the source colour. The SRC1 entries need a program that writes a second output, or the
// rewrite to first-output factors that ApplyPipelineState does.
GLenum DstFactorGl(BlendFactor f) {
    static const GLenum map[8] = {GL_ZERO,       GL_ONE,
                                  GL_SRC_COLOR,  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA,
                                  GL_DST_ALPHA,  GL_ONE_MINUS_DST_ALPHA};
    return map[f & 7];
}

GLenum LogicGl(LogicOp op) {
    static const GLenum map[16] = {
        GL_CLEAR, GL_AND,   GL_AND_REVERSE, GL_COPY,       GL_AND_INVERTED,  GL_NOOP,        GL_XOR,  GL_OR,
        GL_NOR,   GL_EQUIV, GL_INVERT,      GL_OR_REVERSE, GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
    return map[op & 15];
}

} // namespace

bool FormatHasAlpha(PixelFmt f) {
    return f == PF_RGBA6_Z24;
}

// KeepDepth borrows the blender to hide failed pixels, so it is ruled out whenever the blend mode
// already uses the blender or a logic op. With depth updates off there is no depth to keep, and
// discarding gives the same result. The program and ApplyPipelineState must both get the value
// returned for the same state.
AlphaFail AlphaFailMode(const State& s) {
    if (!s.zCompBeforeTex || !s.zUpdate || s.blendMode != BM_NONE) return AlphaFail::Discard;
    return AlphaCompareCanFail(s.alphaComp0, s.alphaComp1, s.alphaOp) ? AlphaFail::KeepDepth
                                                                      : AlphaFail::Discard;
}

void ApplyPipelineState(const State& s, int fbWidth, int fbHeight, AlphaFail alphaFail) {
    // The GL viewport spans the whole buffer because UploadUniforms folds the game's viewport into
    // the vertex stage. Only the depth range, entries 4 and 5, is applied here.
    glViewport(0, 0, fbWidth, fbHeight);
    glDepthRange(std::clamp(s.viewport[4], 0.0f, 1.0f), std::clamp(s.viewport[5], 0.0f, 1.0f));
    glEnable(GL_SCISSOR_TEST);
    // The limit is applied while the value is still unsigned. A huge one such as 0xFFFFFFFF
    // becomes 4096 instead of turning into -1, which glScissor rejects as a width or height.
    auto clip = [](uint32_t v) { return GLint(std::min<uint32_t>(v, 4096)); };
    glScissor(clip(s.scissor[0]), clip(s.scissor[1]), clip(s.scissor[2]), clip(s.scissor[3]));
    // The console's front faces wind clockwise on the screen; the EFB is stored top line first,
    // which mirrors the winding GL sees.
    glFrontFace(GL_CCW);
    switch (s.cullMode) {
    case CULL_NONE:
        glDisable(GL_CULL_FACE);
        break;
    case CULL_FRONT:
        glEnable(GL_CULL_FACE), glCullFace(GL_FRONT);
        break;
    case CULL_BACK:
        glEnable(GL_CULL_FACE), glCullFace(GL_BACK);
        break;
    default:
        glEnable(GL_CULL_FACE), glCullFace(GL_FRONT_AND_BACK);
        break;
    }
    // Depth: the console writes depth with the compare off; GL needs the test on to write.
    if (s.zCompare || s.zUpdate) {
        glEnable(GL_DEPTH_TEST);
        // With the compare off and updates on, GL_ALWAYS passes every pixel and its depth is
        // stored. With the compare on and updates off, pixels are tested but the mask below keeps
        // the stored depth.
        glDepthFunc(s.zCompare ? CompareGl(s.zFunc) : GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.zUpdate ? GL_TRUE : GL_FALSE);
    // A format without alpha must never have its stored alpha changed, whatever the game's alpha
    // update flag says, since destination-alpha factors read it back.
    bool alphaWritable = s.alphaUpdate && FormatHasAlpha(s.pixelFmt);
    glColorMask(s.colorUpdate, s.colorUpdate, s.colorUpdate, alphaWritable);
    // Cleared ahead of the switch because an enabled logic op overrides blending in GL. One left
    // over from an earlier BM_LOGIC draw would otherwise cancel the blend set below.
    glDisable(GL_COLOR_LOGIC_OP);
    switch (s.blendMode) {
    case BM_BLEND:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // With a destination-alpha constant, colour blends by the TEV alpha from the second
        // output, while the ONE, ZERO alpha pair stores the first output's constant unblended.
        if (s.dstAlphaEnable)
            glBlendFuncSeparate(SrcFactorGl(s.blendSrc), DstFactorGl(s.blendDst), GL_ONE, GL_ZERO);
        else {
            // Without the destination-alpha constant the first output's alpha is the TEV alpha:
            // blending reads it there, and the driver need not blend with a second source.
            auto first = [](GLenum f) {
                return f == GL_SRC1_ALPHA             ? GL_SRC_ALPHA
                       : f == GL_ONE_MINUS_SRC1_ALPHA ? GL_ONE_MINUS_SRC_ALPHA
                                                      : f;
            };
            glBlendFunc(first(SrcFactorGl(s.blendSrc)), first(DstFactorGl(s.blendDst)));
        }
        break;
    case BM_SUBTRACT:
        glEnable(GL_BLEND);
        // Gives destination minus source, clamped at 0 in the buffer: 0.75 less 0.25 leaves 0.5,
        // and 0.25 less 0.75 leaves 0. The state's own blend factors play no part in this mode.
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BM_LOGIC:
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(LogicGl(s.logicOp));
        break;
    default:
        if (alphaFail == AlphaFail::KeepDepth) {
            // Failed pixels blend to the destination (factor 0) and still write depth.
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // The second output's alpha is the pass flag. At 1 the source replaces the
            // destination, at 0 the destination stays, and in both cases the pixel survives to the
            // depth write.
            glBlendFunc(GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        break;
    }
}

// The program must already be in use, because glUniform calls write to the current program. A
// negative location means that the program lacks that uniform, so its upload is skipped.
void UploadUniforms(ShaderProgram& p, const State& s, int fbWidth, int fbHeight) {
    if (p.posTex >= 0) glUniform4fv(p.posTex, kPosTexMtxRows, &s.posTexMtx[0][0]);
    if (p.nrm >= 0) {
        // The normal matrix is read as three floats per row, while the uniform array takes four,
        // so each row is widened with a zero before upload.
        float rows[kNrmMtxRows][4];
        for (uint32_t r = 0; r < kNrmMtxRows; ++r) {
            rows[r][0] = s.nrmMtx[r][0], rows[r][1] = s.nrmMtx[r][1], rows[r][2] = s.nrmMtx[r][2],
            rows[r][3] = 0.0f;
        }
        glUniform4fv(p.nrm, kNrmMtxRows, &rows[0][0]);
    }
    if (p.post >= 0) glUniform4fv(p.post, kPostMtxRows, &s.postMtx[0][0]);
    // GL_TRUE asks GL to transpose, as the state holds the projection row by row and GL expects
    // columns.
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_TRUE, &s.projection[0][0]);
    if (p.viewport >= 0) {
        // Scale and offset place the game's viewport inside the full-buffer GL viewport. In a
        // buffer 640 wide, a viewport at x 320 and 320 wide gives scale 0.5 and offset (640 + 320)
        // / 640 - 1 = 0.5, so clip x from -1 to 1 lands on 0 to 1, the right half.
        float w = float(fbWidth), h = float(fbHeight);
        float vx = s.viewport[0], vy = s.viewport[1], vw = s.viewport[2], vh = s.viewport[3];
        // x' = x sx + w ox; the shader negates y' = y sy + w oy, so oy carries the opposite sign.
        glUniform4f(p.viewport, vw / w, vh / h, (2.0f * vx + vw) / w - 1.0f, 1.0f - (2.0f * vy + vh) / h);
    }
    // Light fields are regrouped from one struct per light into one array per field, each entry
    // padded to four floats, to match the program's separate uniform arrays.
    float lightPos[8][4], lightDir[8][4], lightA[8][4], lightK[8][4], lightColor[8][4];
    for (int i = 0; i < 8; ++i) {
        const LightObj& l = s.lights[i];
        float pos[4] = {l.pos[0], l.pos[1], l.pos[2], 0.0f};
        float dir[4] = {l.dir[0], l.dir[1], l.dir[2], 0.0f};
        float a[4] = {l.a0, l.a1, l.a2, 0.0f};
        float k[4] = {l.k0, l.k1, l.k2, 0.0f};
        float c[4] = {l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f, l.color.a / 255.0f};
        std::copy(pos, pos + 4, lightPos[i]);
        std::copy(dir, dir + 4, lightDir[i]);
        std::copy(a, a + 4, lightA[i]);
        std::copy(k, k + 4, lightK[i]);
        std::copy(c, c + 4, lightColor[i]);
    }
    if (p.lightPos >= 0) glUniform4fv(p.lightPos, 8, &lightPos[0][0]);
    if (p.lightDir >= 0) glUniform4fv(p.lightDir, 8, &lightDir[0][0]);
    if (p.lightA >= 0) glUniform4fv(p.lightA, 8, &lightA[0][0]);
    if (p.lightK >= 0) glUniform4fv(p.lightK, 8, &lightK[0][0]);
    if (p.lightColor >= 0) glUniform4fv(p.lightColor, 8, &lightColor[0][0]);
    auto colors = [](const Color* c, float out[2][4]) {
        for (int i = 0; i < 2; ++i) {
            out[i][0] = c[i].r / 255.0f, out[i][1] = c[i].g / 255.0f, out[i][2] = c[i].b / 255.0f,
            out[i][3] = c[i].a / 255.0f;
        }
    };
    float amb[2][4], mat[2][4];
    colors(s.ambColor, amb);
    colors(s.matColor, mat);
    if (p.amb >= 0) glUniform4fv(p.amb, 2, &amb[0][0]);
    if (p.mat >= 0) glUniform4fv(p.mat, 2, &mat[0][0]);
    if (p.reg >= 0) {
        // TEV registers go up as unscaled integers, unlike the channel colours, which are divided
        // by 255. The konst colours below follow the same rule.
        GLint regs[4][4];
        for (int i = 0; i < 4; ++i) {
            const ColorS10& c = s.tevColors[i];
            regs[i][0] = c.r, regs[i][1] = c.g, regs[i][2] = c.b, regs[i][3] = c.a;
        }
        glUniform4iv(p.reg, 4, &regs[0][0]);
    }
    if (p.konst >= 0) {
        GLint k[4][4];
        for (int i = 0; i < 4; ++i) {
            const Color& c = s.kColors[i];
            k[i][0] = c.r, k[i][1] = c.g, k[i][2] = c.b, k[i][3] = c.a;
        }
        glUniform4iv(p.konst, 4, &k[0][0]);
    }
    if (p.indMtx >= 0) {
        float m[6][4];
        for (int i = 0; i < 3; ++i) {
            // Each indirect matrix takes two consecutive rows, with its scale repeated in the
            // fourth column. Row 1 of matrix 1 lands in m[3], and an exponent of -2 gives a scale
            // of 0.25.
            float scale = std::ldexp(1.0f, s.indMtx[i].scaleExp);
            for (int r = 0; r < 2; ++r) {
                m[i * 2 + r][0] = s.indMtx[i].m[r][0];
                m[i * 2 + r][1] = s.indMtx[i].m[r][1];
                m[i * 2 + r][2] = s.indMtx[i].m[r][2];
                m[i * 2 + r][3] = scale;
            }
        }
        glUniform4fv(p.indMtx, 6, &m[0][0]);
    }
    if (p.alphaRef >= 0) glUniform2i(p.alphaRef, s.alphaRef0, s.alphaRef1);
    if (p.fog >= 0) glUniform4f(p.fog, s.fogStartZ, s.fogEndZ, s.fogNearZ, s.fogFarZ);
    if (p.fogColor >= 0)
        glUniform3f(p.fogColor, s.fogColor.r / 255.0f, s.fogColor.g / 255.0f, s.fogColor.b / 255.0f);
    // The value -1 tells the program that no constant is set, which leaves 0 free as a real
    // destination alpha.
    if (p.dstAlpha >= 0) glUniform1i(p.dstAlpha, s.dstAlphaEnable ? int(s.dstAlpha) : -1);
}

} // namespace host::gx

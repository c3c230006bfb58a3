// The OpenGL back end's drawing: batches the primitives the state layer assembles and draws them into
// the EFB; also the back end's life and the display's start and stop. Copies and presentation are
// in GLBackendPresent.cpp.
//
// Consecutive primitives are batched into one draw: the GL state and uniforms are applied when a
// batch opens (the state struct may change afterwards), and every other entry point (copies,
// peeks, invalidations, presentation) draws the open batch first. A primitive whose vertices all
// use one position matrix and one matrix per generator joins a record batch when everything but
// the matrices and the material and ambient registers is as the batch's first primitive had it:
// those values go into a per-primitive record that its vertices name. Appending in order into
// one draw keeps GL's primitive order, so depth and blending come out as with separate draws.
// Other primitives batch while the state serial stays the same.
#include "host/gx/GLBackend.h"
#include "host/gx/GLBackendImpl.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/gx/GLApi.h"
#include "host/gx/GLContext.h"
#include "host/gx/GLDrawState.h"
#include "host/gx/GLFrameBuffer.h"
#include "host/gx/GLHeldFrames.h"
#include "host/gx/GLTextureCache.h"
#include "host/gx/GXBackend.h"
#include "host/gx/ShaderCache.h"
#include "host/gx/ShaderGen.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace host::gx {

namespace glbackend {

namespace {

BatchKind KindOf(Primitive p) {
    switch (p) {
    case QUADS:
    case TRIANGLES:
    case TRIANGLESTRIP:
    case TRIANGLEFAN:
        return BatchKind::Triangles;
    case LINES:
    case LINESTRIP:
        return BatchKind::Lines;
    case POINTS:
        return BatchKind::Points;
    }
    return BatchKind::None;
}

// Batches hold at most 65,536 vertices (a primitive has at most 65,535).
constexpr uint32_t kMaxBatchVertices = 65536;

// Number of list indices AppendIndices writes for a primitive of `count` vertices.
uint32_t ListIndexCount(Primitive p, uint32_t count) {
    switch (p) {
    case QUADS:
        return count / 4 * 6;
    case TRIANGLES:
        return count / 3 * 3;
    case TRIANGLESTRIP:
    case TRIANGLEFAN:
        return count > 2 ? (count - 2) * 3 : 0;
    case LINES:
        return count / 2 * 2;
    case LINESTRIP:
        return count > 1 ? (count - 1) * 2 : 0;
    case POINTS:
        return count;
    }
    return 0;
}

// Indices of a primitive as a list of its kind, every triangle with the first one's winding.
void AppendIndices(Primitive p, uint32_t count, uint32_t base, std::vector<Index>& indices) {
    const std::size_t at = indices.size();
    indices.resize(at + ListIndexCount(p, count));
    Index* out = indices.data() + at;
    auto put = [&](uint32_t v) { *out++ = Index(base + v); };
    switch (p) {
    case QUADS:
        for (uint32_t i = 0; i + 3 < count; i += 4)
            put(i), put(i + 1), put(i + 2), put(i), put(i + 2), put(i + 3);
        break;
    case TRIANGLES:
        for (uint32_t i = 0; i + 2 < count; i += 3) put(i), put(i + 1), put(i + 2);
        break;
    case TRIANGLESTRIP:
        for (uint32_t i = 2; i < count; ++i) {
            if (i & 1)
                put(i - 1), put(i - 2), put(i);
            else
                put(i - 2), put(i - 1), put(i);
        }
        break;
    case TRIANGLEFAN:
        for (uint32_t i = 2; i < count; ++i) put(0), put(i - 1), put(i);
        break;
    case LINES:
        for (uint32_t i = 0; i + 1 < count; i += 2) put(i), put(i + 1);
        break;
    case LINESTRIP:
        for (uint32_t i = 1; i < count; ++i) put(i - 1), put(i);
        break;
    case POINTS:
        for (uint32_t i = 0; i < count; ++i) put(i);
        break;
    }
}

// The texture maps the key's program samples.
void UsedMaps(const ShaderKey& key, bool used[8]) {
    for (int m = 0; m < 8; ++m) used[m] = false;
    for (int i = 0; i < key.numTevStages && i < 16; ++i) {
        if (key.stages[i].texMap < 8) used[key.stages[i].texMap] = true;
    }
    for (int i = 0; i < key.numIndStages && i < 4; ++i) used[key.indStages[i].texMap & 7] = true;
}

bool SameTexObj(const TexObj& a, const TexObj& b) {
    return a.image == b.image && a.width == b.width && a.height == b.height && a.format == b.format &&
           a.wrapS == b.wrapS && a.wrapT == b.wrapT && a.mipmap == b.mipmap && a.minFilter == b.minFilter &&
           a.magFilter == b.magFilter && a.minLod == b.minLod && a.maxLod == b.maxLod &&
           a.lodBias == b.lodBias && a.biasClamp == b.biasClamp && a.edgeLod == b.edgeLod &&
           a.maxAniso == b.maxAniso;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
    static_assert(std::has_unique_object_representations_v<T> ||
                  std::is_floating_point_v<std::remove_all_extents_t<T>>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

static_assert(sizeof(LightObj) == 4 + 12 * sizeof(float), "lights are compared as bytes");
static_assert(sizeof(Color) == 4 && sizeof(ColorS10) == 8);

// Whether a primitive drawn with `b` draws as one drawn with `a` would, given the same program
// key, except for what records carry (matrix memory, material and ambient registers). Everything
// Setup, UploadUniforms, ApplyPipelineState and AlphaFailMode read outside the key is compared.
bool SameDrawEnv(const State& a, const State& b, const ShaderKey& key) {
    if (!SameBytes(a.projection, b.projection) || !SameBytes(a.viewport, b.viewport) ||
        !SameBytes(a.scissor, b.scissor) || a.cullMode != b.cullMode)
        return false;
    if (a.zCompBeforeTex != b.zCompBeforeTex || a.zCompare != b.zCompare || a.zFunc != b.zFunc ||
        a.zUpdate != b.zUpdate || a.blendMode != b.blendMode || a.blendSrc != b.blendSrc ||
        a.blendDst != b.blendDst || a.logicOp != b.logicOp || a.colorUpdate != b.colorUpdate ||
        a.alphaUpdate != b.alphaUpdate || a.dstAlphaEnable != b.dstAlphaEnable || a.dstAlpha != b.dstAlpha ||
        a.pixelFmt != b.pixelFmt || a.alphaComp0 != b.alphaComp0 || a.alphaComp1 != b.alphaComp1 ||
        a.alphaOp != b.alphaOp || a.alphaRef0 != b.alphaRef0 || a.alphaRef1 != b.alphaRef1)
        return false;
    if (a.fogStartZ != b.fogStartZ || a.fogEndZ != b.fogEndZ || a.fogNearZ != b.fogNearZ ||
        a.fogFarZ != b.fogFarZ || !SameBytes(a.fogColor, b.fogColor))
        return false;
    if (std::memcmp(a.lights, b.lights, sizeof(a.lights)) != 0 ||
        std::memcmp(a.tevColors, b.tevColors, sizeof(a.tevColors)) != 0 ||
        std::memcmp(a.kColors, b.kColors, sizeof(a.kColors)) != 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::memcmp(a.indMtx[i].m, b.indMtx[i].m, sizeof(a.indMtx[i].m)) != 0 ||
            a.indMtx[i].scaleExp != b.indMtx[i].scaleExp)
            return false;
    }
    bool used[8];
    UsedMaps(key, used);
    for (int m = 0; m < 8; ++m) {
        if (!used[m]) continue;
        const TexMapSetting& ta = a.texMaps[m];
        const TexMapSetting& tb = b.texMaps[m];
        if (ta.loaded != tb.loaded || (ta.loaded && !SameTexObj(ta.obj, tb.obj))) return false;
    }
    return true;
}

bool IsMatrixGenerator(const TexGenKey& g) {
    return g.type == TG_MTX2x4 || g.type == TG_MTX3x4;
}

// The position matrix row and each matrix generator's first row when every vertex of the call
// uses the same ones (always so without per-vertex matrix indices); false otherwise.
bool SharedMatrixRows(const DrawCall& call, uint8_t& pos, uint8_t tex[8]) {
    const HostVertex& first = call.vertices[0];
    pos = first.posMtxIndex;
    for (int i = 0; i < 8; ++i) tex[i] = first.texMtxIndex[i];
    constexpr uint32_t kIndexBits = (1u << (VA_TEX7MTXIDX + 1)) - 1; // VA_PNMTXIDX .. VA_TEX7MTXIDX
    if ((call.attributes & kIndexBits) == 0) return true;
    const ShaderKey& key = *call.key;
    for (uint32_t v = 1; v < call.count; ++v) {
        const HostVertex& h = call.vertices[v];
        if (h.posMtxIndex != pos) return false;
        for (int i = 0; i < key.numTexGens && i < 8; ++i) {
            if (IsMatrixGenerator(key.texGens[i]) && h.texMtxIndex[i] != tex[i]) return false;
        }
    }
    return true;
}

} // namespace

DisplayState g_display;

// Whether the display copy made now must be drawn. A copy can only be presented as the frame after
// the ones presented so far (once a later copy is presented it is stale), so with pictures kept for
// screenshots alone it is wanted when a screenshot still pending is due at that frame or before.
bool PictureWanted() {
    if (!g_display.picturesForScreenshotsOnly || g_display.display != Display::Headless) return true;
    for (const auto& shot : g_display.screenshots)
        if (shot.first <= g_display.presentedFrames + 1) return true;
    return false;
}

bool GLBackendImpl::Start(std::string& error) {
    StartWaiting();
    life_ = Life::Live;
    return MakeObjects(error);
}

void GLBackendImpl::StartWaiting() {
    const host::vi::RenderModeObj& mode = host::vi::GetRenderMode();
    efbWidth_ = std::max<int>(mode.fbWidth, 640);
    efbHeight_ = std::max<int>(mode.efbHeight, 480);
    held_.SetBuffer(efbWidth_, efbHeight_);
    life_ = Life::Waiting;
}

bool GLBackendImpl::Usable(bool need) {
    if (life_ == Life::Live) return true;
    return need && life_ == Life::Waiting && GoLive();
}

bool GLBackendImpl::GoLive() {
    std::string error;
    if (!GLContext::Create(GLContext::Kind::Headless, error) || !MakeObjects(error)) {
        // As with a display that never started: nothing is drawn, and a screenshot asked for fails.
        host::os::Report("gx: no offscreen display (%s); nothing is drawn\n", error.c_str());
        life_ = Life::Failed;
        held_.Reset();
        return false;
    }
    life_ = Life::Live;
    held_.Replay(
        [this](const GLHeldFrames::Clear& c) {
            fb_.ClearRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.rgba, c.depth, c.keepAlphaOpaque);
        },
        [this](const DrawCall& call) { Draw(call); },
        [this](const void* texels, uint32_t bytes) { InvalidateTexRange(texels, bytes); });
    return true;
}

bool GLBackendImpl::MakeObjects(std::string& error) {
    const int width = efbWidth_, height = efbHeight_;
    // Pictures numbered while waiting keep their numbers.
    fb_.Resize(width, height);
    if (!fb_.Fbo()) {
        error = "the embedded frame buffer cannot be created";
        return false;
    }
    textures_.Create();
    vbo_.Create(GL_ARRAY_BUFFER);
    ibo_.Create(GL_ELEMENT_ARRAY_BUFFER);
    recVbo_.Create(GL_ARRAY_BUFFER);
    recBuffer_.Create(GL_TEXTURE_BUFFER);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_.Name());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_.Name());
    const GLsizei stride = sizeof(HostVertex);
    auto floats = [&](int loc, int n, std::size_t offset) {
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), n, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    floats(kAttribPosition, 3, offsetof(HostVertex, position));
    floats(kAttribNormal, 3, offsetof(HostVertex, normal));
    floats(kAttribBinormal, 3, offsetof(HostVertex, binormal));
    floats(kAttribTangent, 3, offsetof(HostVertex, tangent));
    floats(kAttribColor0, 4, offsetof(HostVertex, color));
    floats(kAttribColor1, 4, offsetof(HostVertex, color) + 4 * sizeof(float));
    for (int i = 0; i < 4; ++i)
        floats(kAttribTex01 + i, 4, offsetof(HostVertex, texCoord) + std::size_t(i) * 4 * sizeof(float));
    auto bytes = [&](int loc, std::size_t offset) {
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribIPointer(GLuint(loc), 4, GL_UNSIGNED_BYTE, stride,
                               reinterpret_cast<const void*>(offset));
    };
    bytes(kAttribMtx0, offsetof(HostVertex, posMtxIndex));
    bytes(kAttribMtx1, offsetof(HostVertex, texMtxIndex) + 3);
    bytes(kAttribMtx2, offsetof(HostVertex, texMtxIndex) + 7);
    // The record batches' vertex array shares the index buffer; its layout is set per batch.
    glGenVertexArrays(1, &recVao_);
    glBindVertexArray(recVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_.Name());
    glBindVertexArray(0);
    const float zero[4] = {};
    recBuffer_.Write(zero, sizeof(zero));
    glGenTextures(1, &recTexture_);
    glActiveTexture(GL_TEXTURE0 + kRecordUnit);
    glBindTexture(GL_TEXTURE_BUFFER, recTexture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, recBuffer_.Name());
    glActiveTexture(GL_TEXTURE0);
    GLint maxTexels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &maxTexels);
    if (maxTexels > 0) maxRecordRows_ = std::size_t(maxTexels);
    // Texture swaps move into samplers of the programs' own on the units past the record buffer's.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    shaders_.SetOwnSamplers(std::clamp(units - kOwnSamplerUnit, 0, 16));
    return true;
}

void GLBackendImpl::Stop() {
    held_.Reset();
    // Never live: no GL object was made, and no context may be current.
    if (life_ != Life::Live) return;
    shaders_.Clear();
    textures_.Destroy();
    fb_.Destroy();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vbo_.Destroy();
    ibo_.Destroy();
    if (recVao_) glDeleteVertexArrays(1, &recVao_);
    recVbo_.Destroy();
    recBuffer_.Destroy();
    if (recTexture_) glDeleteTextures(1, &recTexture_);
    recVao_ = recTexture_ = 0;
    if (presented_) glDeleteTextures(1, &presented_);
    vao_ = presented_ = 0;
}

void GLBackendImpl::Draw(const DrawCall& call) {
    if (!call.state || !call.key || !call.vertices || call.count == 0) return;
    BatchKind kind = KindOf(call.primitive);
    if (kind == BatchKind::None || !g_display.drawing) return;
    if (life_ == Life::Waiting && !PictureWanted() && held_.Hold(call)) return;
    if (!Usable(true)) return;
    uint8_t pos = 0, tex[8];
    if (SharedMatrixRows(call, pos, tex)) return DrawRecorded(call, kind, pos, tex);
    if (batchMatrices_ != MatrixSource::Uniforms || batchKind_ != kind || batchSerial_ != call.serial ||
        call.serial == 0 || batchVertices_.size() + call.count > kMaxBatchVertices) {
        FlushBatch();
        Setup(call, MatrixSource::Uniforms);
        batchMatrices_ = MatrixSource::Uniforms;
        batchKind_ = kind;
        batchSerial_ = call.serial;
    }
    auto base = uint32_t(batchVertices_.size());
    batchVertices_.insert(batchVertices_.end(), call.vertices, call.vertices + call.count);
    AppendIndices(call.primitive, call.count, base, batchIndices_);
}

void GLBackendImpl::DrawRecorded(const DrawCall& call, BatchKind kind, uint8_t pos, const uint8_t tex[8]) {
    bool join = batchMatrices_ == MatrixSource::Records && batchKind_ == kind &&
                batchAttributes_ == call.attributes && packedCount_ + call.count <= kSubmitVertices &&
                records_.size() / 4 + std::size_t(layout_.rows) <= maxRecordRows_;
    if (join && (call.serial == 0 || call.serial != batchSerial_)) {
        join = call.keyHash == batchKeyHash_ && *call.key == batchKey_ &&
               SameDrawEnv(*batchState_, *call.state, batchKey_);
    }
    if (!join) OpenRecordBatch(call, kind);
    batchSerial_ = call.serial;
    if (recordCount_ == 0 || call.serial == 0 || call.serial != recordSerial_ || pos != recordPos_ ||
        std::memcmp(tex, recordTex_, sizeof(recordTex_)) != 0)
        AppendRecord(*call.state, pos, tex);

    // The vertices, packed, each naming the record.
    const uint32_t record = recordCount_ - 1;
    std::size_t at = packed_.size();
    packed_.resize(at + std::size_t(call.count) * packedStride_);
    uint8_t* out = packed_.data() + at;
    for (uint32_t v = 0; v < call.count; ++v) {
        const auto* in = reinterpret_cast<const uint8_t*>(&call.vertices[v]);
        for (const PackedField& f : packedFields_) {
            // Fixed sizes, so that the copies stay inline.
            if (f.bytes == 12)
                std::memcpy(out, in + f.offset, 12);
            else
                std::memcpy(out, in + f.offset, 16);
            out += f.bytes;
        }
        std::memcpy(out, &record, sizeof(record));
        out += sizeof(record);
    }
    AppendIndices(call.primitive, call.count, packedCount_, batchIndices_);
    packedCount_ += call.count;
}

void GLBackendImpl::OpenRecordBatch(const DrawCall& call, BatchKind kind) {
    FlushBatch();
    Setup(call, MatrixSource::Records);
    batchMatrices_ = MatrixSource::Records;
    batchKind_ = kind;
    *batchState_ = *call.state;
    batchKey_ = *call.key;
    batchKeyHash_ = call.keyHash;
    batchAttributes_ = call.attributes;
    layout_ = MakeRecordLayout(batchKey_);
    recordCount_ = 0;
    // The attributes the descriptor has; the others read their HostVertex defaults from the
    // generic values FlushBatch sets.
    packedFields_.clear();
    auto field = [&](std::size_t offset, int location, int components) {
        packedFields_.push_back(
            {uint16_t(offset), uint16_t(components * sizeof(float)), location, components});
    };
    const uint32_t a = call.attributes;
    auto has = [&](uint32_t attr) { return (a & (1u << attr)) != 0; };
    field(offsetof(HostVertex, position), kAttribPosition, 3);
    if (has(VA_NRM) || has(VA_NBT)) field(offsetof(HostVertex, normal), kAttribNormal, 3);
    if (has(VA_NBT)) {
        field(offsetof(HostVertex, binormal), kAttribBinormal, 3);
        field(offsetof(HostVertex, tangent), kAttribTangent, 3);
    }
    if (has(VA_CLR0)) field(offsetof(HostVertex, color), kAttribColor0, 4);
    if (has(VA_CLR1)) field(offsetof(HostVertex, color) + 4 * sizeof(float), kAttribColor1, 4);
    for (uint32_t pair = 0; pair < 4; ++pair) {
        if (has(VA_TEX0 + 2 * pair) || has(VA_TEX0 + 2 * pair + 1))
            field(offsetof(HostVertex, texCoord) + pair * 4 * sizeof(float), kAttribTex01 + int(pair), 4);
    }
    packedStride_ = sizeof(uint32_t);
    for (const PackedField& f : packedFields_) packedStride_ += f.bytes;
}

void GLBackendImpl::AppendRecord(const State& s, uint8_t pos, const uint8_t tex[8]) {
    recordSerial_ = s.serial;
    recordPos_ = pos;
    std::memcpy(recordTex_, tex, sizeof(recordTex_));
    std::size_t at = records_.size();
    records_.resize(at + std::size_t(layout_.rows) * 4, 0.0f);
    float* r = records_.data() + at;
    // Rows past matrix memory stay zero.
    auto rows = [](float* out, const float(*mem)[4], uint32_t memRows, uint32_t first) {
        for (uint32_t k = 0; k < 3; ++k) {
            if (first + k < memRows) std::memcpy(out + 4 * k, mem[first + k], 4 * sizeof(float));
        }
    };
    rows(r, s.posTexMtx, kPosTexMtxRows, pos);
    for (uint32_t k = 0; k < 3; ++k) {
        if (pos + k < kNrmMtxRows) std::memcpy(r + 4 * (3 + k), s.nrmMtx[pos + k], 3 * sizeof(float));
    }
    auto color = [](float* out, const Color& c) {
        out[0] = c.r / 255.0f, out[1] = c.g / 255.0f, out[2] = c.b / 255.0f, out[3] = c.a / 255.0f;
    };
    color(r + 4 * 6, s.ambColor[0]);
    color(r + 4 * 7, s.ambColor[1]);
    color(r + 4 * 8, s.matColor[0]);
    color(r + 4 * 9, s.matColor[1]);
    for (int i = 0; i < 8; ++i) {
        if (layout_.texRow[i] >= 0) rows(r + 4 * layout_.texRow[i], s.posTexMtx, kPosTexMtxRows, tex[i]);
        if (layout_.postRow[i] >= 0)
            rows(r + 4 * layout_.postRow[i], s.postMtx, kPostMtxRows,
                 batchKey_.texGens[i].postMtx - PTTEXMTX0);
    }
    ++recordCount_;
}

void GLBackendImpl::FlushBatch() {
    if (life_ != Life::Live) return;
    if (!batchIndices_.empty() && batchDrawable_ && batchMatrices_ == MatrixSource::Records) {
        glBindVertexArray(recVao_);
        recVbo_.Write(packed_.data(), packed_.size());
        const auto stride = GLsizei(packedStride_);
        bool enabled[kAttribMtx0 + 1] = {};
        std::size_t offset = 0;
        for (const PackedField& f : packedFields_) {
            glEnableVertexAttribArray(GLuint(f.location));
            glVertexAttribPointer(GLuint(f.location), f.components, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
            enabled[f.location] = true;
            offset += f.bytes;
        }
        glEnableVertexAttribArray(kAttribMtx0);
        glVertexAttribIPointer(kAttribMtx0, 1, GL_UNSIGNED_INT, stride,
                               reinterpret_cast<const void*>(offset));
        // Absent attributes: HostVertex's defaults (normal 0, colours white, coordinates 0).
        for (int loc = kAttribPosition; loc < kAttribMtx0; ++loc) {
            if (enabled[loc]) continue;
            glDisableVertexAttribArray(GLuint(loc));
            float v = loc == kAttribColor0 || loc == kAttribColor1 ? 1.0f : 0.0f;
            glVertexAttrib4f(GLuint(loc), v, v, v, v);
        }
        ibo_.Write(batchIndices_.data(), batchIndices_.size() * sizeof(Index));
        if (recBuffer_.Write(records_.data(), records_.size() * sizeof(float))) {
            glActiveTexture(GL_TEXTURE0 + kRecordUnit);
            glBindTexture(GL_TEXTURE_BUFFER, recTexture_);
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, recBuffer_.Name());
            glActiveTexture(GL_TEXTURE0);
        }
        GLenum mode = batchKind_ == BatchKind::Triangles ? GL_TRIANGLES
                      : batchKind_ == BatchKind::Lines   ? GL_LINES
                                                         : GL_POINTS;
        glDrawElements(mode, GLsizei(batchIndices_.size()), GL_UNSIGNED_SHORT, nullptr);
        Submitted(packedCount_);
        peekValid_ = false;
    } else if (!batchIndices_.empty() && batchDrawable_) {
        glBindVertexArray(vao_);
        vbo_.Write(batchVertices_.data(), batchVertices_.size() * sizeof(HostVertex));
        ibo_.Write(batchIndices_.data(), batchIndices_.size() * sizeof(Index));
        GLenum mode = batchKind_ == BatchKind::Triangles ? GL_TRIANGLES
                      : batchKind_ == BatchKind::Lines   ? GL_LINES
                                                         : GL_POINTS;
        glDrawElements(mode, GLsizei(batchIndices_.size()), GL_UNSIGNED_SHORT, nullptr);
        Submitted(uint32_t(batchVertices_.size()));
        peekValid_ = false;
    }
    batchVertices_.clear();
    batchIndices_.clear();
    packed_.clear();
    packedCount_ = 0;
    records_.clear();
    recordCount_ = 0;
    batchKind_ = BatchKind::None;
    batchSerial_ = 0;
}

void GLBackendImpl::Setup(const DrawCall& call, MatrixSource matrices) {
    const State& s = *call.state;
    AlphaFail alphaFail = AlphaFailMode(s);
    // The maps the key samples; frame-buffer copies read through swaps keep them in the program.
    bool used[8];
    UsedMaps(*call.key, used);
    const TexObj empty;
    const TexObj* objs[8];
    const uint8_t swapped = SwappedMaps(*call.key);
    uint8_t copies = 0;
    for (int m = 0; m < 8; ++m) {
        objs[m] = s.texMaps[m].loaded ? &s.texMaps[m].obj : &empty;
        if ((swapped & (1u << m)) && textures_.HoldsCopy(*objs[m])) copies |= uint8_t(1u << m);
    }
    const SelectedProgram& selected = shaders_.Select(*call.key, copies, alphaFail, matrices);
    ShaderProgram& program = *selected.program;
    batchDrawable_ = program.program != 0;
    if (!batchDrawable_) return;
    fb_.Bind();
    glUseProgram(program.program);
    // Every map the key reads sizes its coordinates; the program samples some at their own
    // units, the others through its own samplers, with the swaps applied to their texels.
    for (int m = 0; m < 8; ++m) {
        texSize_[m][0] = texSize_[m][1] = 1.0f;
        if (!used[m]) continue;
        if (selected.mapUnits & (1u << m)) {
            textures_.Bind(m, *objs[m], texSize_[m][0], texSize_[m][1]);
        } else {
            texSize_[m][0] = std::max<float>(objs[m]->width, 1.0f);
            texSize_[m][1] = std::max<float>(objs[m]->height, 1.0f);
        }
    }
    for (int n = 0; n < selected.moved.count; ++n) {
        float w = 0, h = 0;
        textures_.Bind(kOwnSamplerUnit + n, *objs[selected.moved.map[n] & 7], w, h,
                       selected.moved.swizzle[n]);
    }
    if (program.texSize >= 0) glUniform2fv(program.texSize, 8, &texSize_[0][0]);
    if (call.serial != lastSerial_ || call.serial == 0) {
        lastSerial_ = call.serial;
        ++epoch_;
    }
    if (program.uploadedSerial != epoch_) {
        UploadUniforms(program, s, fb_.Width(), fb_.Height());
        program.uploadedSerial = epoch_;
    }

    WritingBox(call);
    ApplyPipelineState(s, fb_.Width(), fb_.Height(), alphaFail);
}

void GLBackendImpl::WritingBox(const DrawCall& call) {
    // The scissor box; a triangle is also clipped to the viewport, which the vertex program maps
    // the clip volume onto (points and lines of some width may reach a little past it).
    const State& s = *call.state;
    int64_t x0 = s.scissor[0], y0 = s.scissor[1];
    int64_t x1 = x0 + int64_t(s.scissor[2]), y1 = y0 + int64_t(s.scissor[3]);
    const float* v = s.viewport;
    if (KindOf(call.primitive) == BatchKind::Triangles && std::isfinite(v[0]) && std::isfinite(v[1]) &&
        std::isfinite(v[2]) && std::isfinite(v[3]) && v[2] >= 0.0f && v[3] >= 0.0f) {
        const auto clampTo = [](float f) { return int64_t(std::clamp(f, -1e9f, 1e9f)); };
        x0 = std::max(x0, clampTo(std::floor(v[0])));
        y0 = std::max(y0, clampTo(std::floor(v[1])));
        x1 = std::min(x1, clampTo(std::ceil(v[0] + v[2])));
        y1 = std::min(y1, clampTo(std::ceil(v[1] + v[3])));
    }
    const auto narrow = [](int64_t n) { return int(std::clamp<int64_t>(n, 0, 1 << 20)); };
    fb_.Writing(narrow(x0), narrow(y0), narrow(std::max(x1 - x0, int64_t{0})),
                narrow(std::max(y1 - y0, int64_t{0})));
}

} // namespace glbackend

using glbackend::g_display;
using glbackend::GLBackendImpl;
using glbackend::PresentThunk;

bool DisplayAvailable() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

namespace {

// The software rasteriser allocates its vertex and set-up storage anew for every draw, megabytes
// for a large batch. glibc would serve blocks that large with mmap and unmap them at free, so each
// draw paid page faults and zeroing for memory it had just given back (a quarter of a terrain
// frame). Keeping large blocks on the heap, and the heap's top untrimmed, reuses the same pages.
void KeepLargeBlocksOnHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

} // namespace

void PrepareHeadlessDisplay() {
    if (g_display.gl) return;
    // Before the driver makes its first allocations.
    KeepLargeBlocksOnHeap();
    GLContext::PrepareHeadless();
}

bool StartDisplay(Display display, std::string& error) {
    StopDisplay();
    g_display.written.clear();
    if (display == Display::None) return true;
    KeepLargeBlocksOnHeap();
    auto kind = display == Display::Window ? GLContext::Kind::Window : GLContext::Kind::Headless;
    auto gl = std::make_unique<GLBackendImpl>();
    if (kind == GLContext::Kind::Headless && GLContext::MadeAhead()) {
        // The context is taken when the first thing must be drawn: the program goes on with its
        // start-up while the driver starts, and frames nobody sees may never need it.
        gl->StartWaiting();
    } else if (!GLContext::Create(kind, error)) {
        return false;
    } else if (!gl->Start(error)) {
        gl->Stop();
        GLContext::Destroy();
        return false;
    }
    g_display.gl = std::move(gl);
    g_display.display = display;
    g_display.presentedFrames = 0;
    SetBackend(g_display.gl.get());
    host::vi::SetPresenter(PresentThunk, g_display.gl.get());
    if (display == Display::Window) host::os::SetDeterministic(false);
    return true;
}

void StopDisplay() {
    if (g_display.gl) {
        if (!g_display.screenshots.empty()) g_display.gl->PresentLast();
        for (const auto& [frame, path] : g_display.screenshots)
            host::os::Report("gx: no screenshot %s: frame %d was never presented (%d were)\n", path.c_str(),
                             frame, g_display.presentedFrames);
        g_display.screenshots.clear();
        host::vi::SetPresenter(nullptr, nullptr);
        SetBackend(nullptr);
        g_display.gl->Stop();
        g_display.gl.reset();
        GLContext::Destroy();
    }
    g_display.display = Display::None;
    g_display.presentedFrames = 0;
    g_display.picturesForScreenshotsOnly = false;
    g_display.drawing = true;
}

void DrawPicturesOnlyForScreenshots(bool on) {
    g_display.picturesForScreenshotsOnly = on;
}

void SetDrawing(bool on) {
    g_display.drawing = on;
}

void ScheduleScreenshot(int frame, const std::string& pngPath) {
    g_display.screenshots.emplace_back(frame, pngPath);
}

bool GrabPicture(std::vector<uint32_t>& rgba, int& width, int& height) {
    if (!g_display.gl) return false;
    return g_display.gl->Grab(rgba, width, height);
}

const std::vector<std::string>& WrittenScreenshots() {
    return g_display.written;
}

Display CurrentDisplay() {
    return g_display.display;
}

int PresentedFrames() {
    return g_display.presentedFrames;
}

} // namespace host::gx

// The OpenGL back end's insides, shared by its two halves: drawing (GLBackend.cpp: batching,
// state set-up, the back end's life and the display) and copies and presentation
// (GLBackendPresent.cpp: display and texture copies, EFB peeks and pokes, presenting pictures and
// screenshots). Nothing outside the back end includes this.
#pragma once

#include "host/gx/GLApi.h"
#include "host/gx/GLBackend.h"
#include "host/gx/GLFrameBuffer.h"
#include "host/gx/GLHeldFrames.h"
#include "host/gx/GLTextureCache.h"
#include "host/gx/GXBackend.h"
#include "host/gx/ShaderCache.h"
#include "host/gx/ShaderGen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host::gx::glbackend {

enum class BatchKind { None, Triangles, Lines, Points };

// Batches hold at most 65,536 vertices (a primitive has at most 65,535), so indices fit 16 bits.
using Index = uint16_t;

// Packed vertices of a record batch: only the attributes the descriptor has, then the record.
struct PackedField {
    uint16_t offset; // in HostVertex
    uint16_t bytes;
    int location;   // shader attribute
    int components; // floats
};

// A GL buffer that batches are written into. Its store is kept and only grown (by doubling), so
// that writing a batch is a plain copy into memory the driver already has: replacing the store
// for every batch made the software rasteriser allocate and page in fresh memory each time.
class StreamBuffer {
public:
    void Create(GLenum target) {
        target_ = target;
        glGenBuffers(1, &name_);
    }
    void Destroy() {
        if (name_) glDeleteBuffers(1, &name_);
        name_ = 0;
        capacity_ = 0;
    }
    GLuint Name() const { return name_; }
    // Binds the buffer to its target and writes `bytes` at its start. True when the store was
    // replaced (a buffer texture must then be attached again).
    bool Write(const void* data, std::size_t bytes) {
        glBindBuffer(target_, name_);
        bool grown = false;
        if (bytes > capacity_) {
            capacity_ = std::max<std::size_t>(capacity_ * 2, std::max<std::size_t>(bytes, 64 * 1024));
            glBufferData(target_, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
            grown = true;
        }
        if (bytes) glBufferSubData(target_, 0, GLsizeiptr(bytes), data);
        return grown;
    }

private:
    GLenum target_ = GL_ARRAY_BUFFER;
    GLuint name_ = 0;
    std::size_t capacity_ = 0;
};

// Waiting for its context: a headless display started while the offscreen context is still being
// made goes on without it until something must be drawn or read. Draws into a frame whose picture
// nobody will see are held, and a display copy that nobody will see and that clears its source
// drops them, keeping only what the clear leaves (GLHeldFrames). Anything else (a wanted draw or
// copy, a texture copy, a peek or poke, a texture invalidation that a held draw reads, a frame
// too large to hold) takes the context, makes the GL objects and replays what was kept before it
// goes on: every picture and read-back is the one the back end would have made with the context
// from the start.
class GLBackendImpl final : public Backend {
public:
    bool Start(std::string& error);
    // Starts waiting for the context made ahead; the buffers will have the size they would have
    // now.
    void StartWaiting();
    void Stop();

    void Draw(const DrawCall& call) override;
    void CopyDisp(void* dest, bool clear, const State& state) override;
    // Tells the frame buffer where the draw about to be set up may write.
    void WritingBox(const DrawCall& call);
    void CopyTex(void* dest, bool clear, const State& state) override;
    uint32_t PeekARGB(uint16_t x, uint16_t y) override;
    void PokeARGB(uint16_t x, uint16_t y, uint32_t argb) override;
    void Flush() override { FlushBatch(); }
    void DrawDone() override { FlushBatch(); }
    void InvalidateTexAll() override {
        // Init calls this and restarts the state's serial numbers: forget the ones seen.
        if (!Usable(held_.HoldsDraws())) {
            lastSerial_ = 0;
            return;
        }
        FlushBatch();
        textures_.InvalidateAll();
        lastSerial_ = 0;
    }
    void InvalidateTexRange(const void* addr, uint32_t bytes) override {
        // Nothing is cached before the context is taken; held draws must read the texels they
        // were given, before they change.
        if (!Usable(held_.HeldSample(addr, bytes))) return;
        FlushBatch();
        textures_.InvalidateRange(addr, bytes);
    }

    void Present(const void* frameBuffer);
    // At the end of a run: the last display copy counts as presented when no retrace showed it
    // yet, so that a screenshot of the final frame is still written.
    void PresentLast();
    bool Grab(std::vector<uint32_t>& rgba, int& width, int& height);

private:
    enum class Life { Live, Waiting, Failed };
    // Creates the GL objects on the current context.
    bool MakeObjects(std::string& error);
    // Live: true. Waiting: with `need`, takes the context and replays (true unless that fails),
    // else false. Failed: false.
    bool Usable(bool need);
    bool GoLive();

    void Setup(const DrawCall& call, MatrixSource matrices);
    void DrawRecorded(const DrawCall& call, BatchKind kind, uint8_t pos, const uint8_t tex[8]);
    void OpenRecordBatch(const DrawCall& call, BatchKind kind);
    void AppendRecord(const State& s, uint8_t pos, const uint8_t tex[8]);
    void FlushBatch();
    // Hands the driver its queued work every kSubmitVertices vertices, so that a software
    // rasteriser draws while the frame is still being built rather than all at the display copy.
    void Submitted(uint32_t vertices) {
        submitted_ += vertices;
        if (submitted_ >= kSubmitVertices) {
            glFlush();
            submitted_ = 0;
        }
    }
    void ClearSource(const uint16_t rect[4], const State& state);

    Life life_ = Life::Live;
    int efbWidth_ = 0, efbHeight_ = 0;
    GLHeldFrames held_;

    GLFrameBuffer fb_;
    GLTextureCache textures_;
    ShaderCache shaders_;
    GLuint vao_ = 0;
    StreamBuffer vbo_, ibo_;
    std::vector<HostVertex> batchVertices_;
    std::vector<Index> batchIndices_;
    BatchKind batchKind_ = BatchKind::None;
    uint64_t batchSerial_ = 0;
    bool batchDrawable_ = false;
    MatrixSource batchMatrices_ = MatrixSource::Uniforms;
    // Record batches: packed vertices in their own vertex array, records in a buffer texture.
    GLuint recVao_ = 0, recTexture_ = 0;
    StreamBuffer recVbo_, recBuffer_;
    std::unique_ptr<State> batchState_ = std::make_unique<State>(); // the first primitive's state
    ShaderKey batchKey_;
    uint64_t batchKeyHash_ = 0;
    uint32_t batchAttributes_ = 0;
    RecordLayout layout_;
    std::vector<PackedField> packedFields_;
    uint32_t packedStride_ = 0;
    uint32_t packedCount_ = 0;
    std::vector<uint8_t> packed_;
    std::vector<float> records_;
    uint32_t recordCount_ = 0;
    // The last record, reused while the serial and the matrix rows stay the same.
    uint64_t recordSerial_ = 0;
    uint8_t recordPos_ = 0;
    uint8_t recordTex_[8] = {};
    // Also the largest record batch. Each flush costs the software rasteriser a scene hand-over and
    // a wake-up of its threads, while the work queued after the last flush is drawn only when the
    // frame is copied out; on the terrain benchmark half this size and twice it were both slower.
    static constexpr uint32_t kSubmitVertices = 32768;
    uint32_t submitted_ = 0;
    std::size_t maxRecordRows_ = 65536; // the buffer texture's size limit in texels
    // Uniform uploads are numbered by our own epoch, advanced whenever the state serial changes,
    // so that serials repeating after Init never match an old upload.
    uint64_t lastSerial_ = 0;
    uint64_t epoch_ = 0;
    float texSize_[8][2] = {};
    // EFB read-back kept between peeks until anything changes the EFB.
    std::vector<uint32_t> peekCopy_;
    bool peekValid_ = false;
    // The presented picture: read from its external frame buffer's copy while that copy lasts,
    // and kept apart in `presented_` only when the game copies over it again (with two frame
    // buffers it never does), which spares the software rasteriser a pass every frame.
    void KeepShown();
    const void* shown_ = nullptr;
    bool shownKept_ = false;
    GLuint presented_ = 0;
    int presentedW_ = 0, presentedH_ = 0;
    uint64_t lastGeneration_ = 0;
    bool havePicture_ = false;
};

struct DisplayState {
    Display display = Display::None;
    std::unique_ptr<GLBackendImpl> gl;
    std::vector<std::pair<int, std::string>> screenshots;
    std::vector<std::string> written; // since the last StartDisplay, in writing order
    int presentedFrames = 0;
    bool picturesForScreenshotsOnly = false;
    bool drawing = true;
};
extern DisplayState g_display;

// Whether the display copy made now must be drawn. A copy can only be presented as the frame after
// the ones presented so far (once a later copy is presented it is stale), so with pictures kept for
// screenshots alone it is wanted when a screenshot still pending is due at that frame or before.
bool PictureWanted();

// The video interface's presenter: presents through the back end passed as `context`.
void PresentThunk(void* context, const void* frameBuffer, uint16_t, uint16_t);

} // namespace host::gx::glbackend

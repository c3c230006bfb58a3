// Frames drawn before the offscreen context exists: held, dropped or kept for a replay.
#include "host/gx/GLHeldFrames.h"

#include "host/gx/GLTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::gx {

namespace {

bool IsTriangles(Primitive p) {
    return p == QUADS || p == TRIANGLES || p == TRIANGLESTRIP || p == TRIANGLEFAN;
}

// The parts of `box` outside `hole`: at most a band above, a band below, and the two sides.
std::vector<GLHeldFrames::Box> Outside(const GLHeldFrames::Box& box, const GLHeldFrames::Box& hole) {
    using Box = GLHeldFrames::Box;
    std::vector<Box> parts;
    if (box.Empty()) return parts;
    const Box cut{std::max(box.x0, hole.x0), std::max(box.y0, hole.y0), std::min(box.x1, hole.x1),
                  std::min(box.y1, hole.y1)};
    if (cut.Empty()) {
        parts.push_back(box);
        return parts;
    }
    const Box candidates[4] = {{box.x0, box.y0, box.x1, cut.y0},
                               {box.x0, cut.y1, box.x1, box.y1},
                               {box.x0, cut.y0, cut.x0, cut.y1},
                               {cut.x1, cut.y0, box.x1, cut.y1}};
    for (const Box& b : candidates)
        if (!b.Empty()) parts.push_back(b);
    return parts;
}

} // namespace

void GLHeldFrames::SetBuffer(int width, int height) {
    width_ = width;
    height_ = height;
}

template <typename T>
GLHeldFrames::Box GLHeldFrames::InBuffer(const T rect[4]) const {
    return Box{std::min<int64_t>(rect[0], width_), std::min<int64_t>(rect[1], height_),
               std::min<int64_t>(int64_t(rect[0]) + rect[2], width_),
               std::min<int64_t>(int64_t(rect[1]) + rect[3], height_)};
}

GLHeldFrames::Box GLHeldFrames::Reach(const DrawCall& call) const {
    Box box = InBuffer(call.state->scissor);
    if (!IsTriangles(call.primitive) || call.count == 0) return box;
    // The vertex program's transform: the position matrix's three rows, the projection, then the
    // viewport, which the program applies in clip space over the whole buffer (x = vx + vw (1 +
    // cx) / 2 and row = vy + vh (1 - cy) / 2). With every vertex in front of the eye a triangle
    // covers no pixel outside its vertices' box; otherwise it may reach the whole scissor box.
    const State& s = *call.state;
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (uint32_t i = 0; i < call.count; ++i) {
        const HostVertex& v = call.vertices[i];
        const uint32_t row = v.posMtxIndex;
        if (row + 2 >= kPosTexMtxRows) return box;
        double eye[4] = {0, 0, 0, 1};
        for (int r = 0; r < 3; ++r) {
            const float* m = s.posTexMtx[row + r];
            eye[r] = double(m[0]) * v.position[0] + double(m[1]) * v.position[1] +
                     double(m[2]) * v.position[2] + double(m[3]);
        }
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = s.projection[r][0] * eye[0] + s.projection[r][1] * eye[1] +
                      s.projection[r][2] * eye[2] + s.projection[r][3] * eye[3];
        if (!(clip[3] > 1e-6)) return box;
        const double x = s.viewport[0] + s.viewport[2] * (1.0 + clip[0] / clip[3]) / 2.0;
        const double y = s.viewport[1] + s.viewport[3] * (1.0 - clip[1] / clip[3]) / 2.0;
        if (!std::isfinite(x) || !std::isfinite(y)) return box;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // A triangle writes the pixels whose centres it covers. The margin is far wider than the
    // rasteriser's sub-pixel snapping and the single-precision transform's error.
    constexpr double kMargin = 0.125;
    auto first = [](double v) { return int64_t(std::ceil(std::clamp(v - kMargin - 0.5, -1e9, 1e9))); };
    auto end = [](double v) { return int64_t(std::floor(std::clamp(v + kMargin - 0.5, -1e9, 1e9))) + 1; };
    box.x0 = std::max(box.x0, first(x0));
    box.y0 = std::max(box.y0, first(y0));
    box.x1 = std::min(box.x1, end(x1));
    box.y1 = std::min(box.y1, end(y1));
    return box;
}

bool GLHeldFrames::Hold(const DrawCall& call) {
    if (held_.size() >= kMaxHeld) return false;
    auto d = std::make_shared<Draw>();
    d->vertices.assign(call.vertices, call.vertices + call.count);
    d->state = std::make_unique<State>(*call.state);
    d->key = *call.key;
    d->call = call;
    d->call.vertices = d->vertices.data();
    d->call.state = d->state.get();
    d->call.key = &d->key;
    d->reach = Reach(d->call);
    held_.push_back(std::move(d));
    return true;
}

bool GLHeldFrames::HeldSample(const void* addr, uint32_t bytes) const {
    const auto begin = reinterpret_cast<uintptr_t>(addr);
    const uintptr_t end = begin + std::max(bytes, 1u);
    for (const auto& d : held_) {
        for (const TexMapSetting& map : d->state->texMaps) {
            if (!map.loaded || !map.obj.image) continue;
            uint32_t readable = 0;
            const uint32_t size = GLTextureCache::ImageBytes(map.obj, readable);
            const auto image = reinterpret_cast<uintptr_t>(map.obj.image);
            if (begin < image + std::max(size, 1u) && image < end) return true;
        }
    }
    return false;
}

std::shared_ptr<GLHeldFrames::Texels> GLHeldFrames::CopyTexels(const void* image, uint32_t bytes) {
    for (const auto& t : texels_)
        if (t->address == image && t->bytes.size() == bytes &&
            std::memcmp(t->bytes.data(), image, bytes) == 0)
            return t;
    auto t = std::make_shared<Texels>();
    t->address = image;
    const auto* p = static_cast<const uint8_t*>(image);
    t->bytes.assign(p, p + bytes);
    texels_.push_back(t);
    return t;
}

bool GLHeldFrames::DropFrame(const Clear& clear) {
    const Box cleared = InBuffer(clear.rect);
    // First what must be kept, and whether it can be; nothing changes until it is certain.
    struct Keep {
        std::shared_ptr<Draw> draw;
        std::vector<Box> parts;
    };
    std::vector<Keep> keeps;
    std::size_t texelBytes = 0;
    for (const auto& t : texels_) texelBytes += t->bytes.size();
    for (const auto& d : held_) {
        std::vector<Box> parts = Outside(d->reach, cleared);
        if (parts.empty()) continue;
        for (const TexMapSetting& map : d->state->texMaps) {
            if (!map.loaded || !map.obj.image) continue;
            uint32_t readable = 0;
            const uint32_t bytes = GLTextureCache::ImageBytes(map.obj, readable);
            // An image the cache would refuse is not copied: its refusal is the cache's to make.
            if (readable < bytes) return false;
            texelBytes += bytes;
        }
        keeps.push_back({d, std::move(parts)});
    }
    if (texelBytes > kMaxTexelBytes || kept_.size() + keeps.size() + 1 > kMaxKept) return false;

    // What the clear overwrites no longer matters.
    std::erase_if(kept_, [&](const Kept& k) {
        if (k.isClear) return InBuffer(k.clear.rect).Inside(cleared);
        return std::all_of(k.parts.begin(), k.parts.end(), [&](const Box& b) { return b.Inside(cleared); });
    });
    for (Keep& k : keeps) {
        Kept& kept = kept_.emplace_back();
        kept.draw = k.draw;
        kept.parts = std::move(k.parts);
        for (TexMapSetting& map : k.draw->state->texMaps) {
            if (!map.loaded || !map.obj.image) continue;
            uint32_t readable = 0;
            const uint32_t bytes = GLTextureCache::ImageBytes(map.obj, readable);
            if (bytes == 0) continue;
            auto texels = CopyTexels(map.obj.image, bytes);
            map.obj.image = texels->bytes.data();
            kept.texels.push_back(std::move(texels));
        }
    }
    Kept& c = kept_.emplace_back();
    c.isClear = true;
    c.clear = clear;
    held_.clear();
    // Copies no kept draw reads any more.
    std::erase_if(texels_, [](const std::shared_ptr<Texels>& t) { return t.use_count() == 1; });
    return true;
}

void GLHeldFrames::Replay(const std::function<void(const Clear&)>& clear,
                          const std::function<void(const DrawCall&)>& draw,
                          const std::function<void(const void*, uint32_t)>& forget) {
    for (const Kept& k : kept_) {
        if (k.isClear) {
            clear(k.clear);
            continue;
        }
        for (const Box& part : k.parts) {
            State narrowed = *k.draw->state;
            narrowed.scissor[0] = uint32_t(part.x0);
            narrowed.scissor[1] = uint32_t(part.y0);
            narrowed.scissor[2] = uint32_t(part.x1 - part.x0);
            narrowed.scissor[3] = uint32_t(part.y1 - part.y0);
            DrawCall call = k.draw->call;
            call.state = &narrowed;
            call.serial = 0; // a state of its own
            draw(call);
        }
    }
    for (const auto& t : texels_) forget(t->bytes.data(), uint32_t(t->bytes.size()));
    kept_.clear();
    texels_.clear();
    std::vector<std::shared_ptr<Draw>> held = std::move(held_);
    held_.clear();
    for (const auto& d : held) draw(d->call);
}

void GLHeldFrames::Reset() {
    held_.clear();
    kept_.clear();
    texels_.clear();
}

} // namespace host::gx

// Tests only: the sky on a small disc with the engine and the variable system up, a visual world
// whose current camera records what the sky layers draw, and a null video device that records the
// render states, lights and segments the sky hands it. The world terrain is a fake whose water
// stands at one height everywhere (or none at all).
#pragma once

#include "engine/config/VarSys.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameWorlds.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyDome.h"
#include "game/environment/sky/SkyFog.h"
#include "game/environment/sky/SkyTextureOverlay.h"
#include "game/environment/sky/SkyWorldTerrain.h"
#include "host/dvd/UserFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// What one segment request carried.
struct SkySegmentCopy {
    uint32_t format;
    int vertexCount;
    int indexCount;
    std::vector<float> positions; // x, y, z
    std::vector<float> uvs;       // u, v (empty without texture coordinates)
    std::vector<KedoColor> diffuse;
    std::vector<KedoColor> specular;
    std::vector<uint16_t> indices;
};

class SkyRecordingVideo : public NullVideo {
public:
    KedoLight* CreateLight(const KedoLightDescriptor& desc) override {
        lights.push_back(desc);
        return NullVideo::CreateLight(desc);
    }
    KedoSegment* CreateSegment(const KedoSegmenData& data) override {
        SkySegmentCopy c{data.vertices.format, data.vertexCount, data.indexCount, {}, {}, {}, {}, {}};
        const KedoVertexRecord& r = data.vertices;
        // Point segments index their colours apart: the colour stream has a length of its own.
        const int colours = data.primitive == 7 ? r.streams[KEDO_STREAM_DIFFUSE].count : data.vertexCount;
        for (int i = 0; i < colours; ++i)
            c.diffuse.push_back(static_cast<const KedoColor*>(r.streams[KEDO_STREAM_DIFFUSE].data)[i]);
        for (int i = 0; i < data.vertexCount; ++i) {
            const float* p = static_cast<const float*>(r.streams[KEDO_STREAM_POSITION].data) + 3 * i;
            c.positions.insert(c.positions.end(), p, p + 3);
            if (r.streams[KEDO_STREAM_SPECULAR].data)
                c.specular.push_back(static_cast<const KedoColor*>(r.streams[KEDO_STREAM_SPECULAR].data)[i]);
            if (r.streams[KEDO_STREAM_UV0].data) {
                const float* uv = static_cast<const float*>(r.streams[KEDO_STREAM_UV0].data) + 2 * i;
                c.uvs.insert(c.uvs.end(), uv, uv + 2);
            }
        }
        c.indices.assign(data.indices, data.indices + data.indexCount);
        segments.push_back(std::move(c));
        return NullVideo::CreateSegment(data);
    }
    void SetRenderStates(KedoRenderState* list) override {
        for (; list && list->kind != 0; ++list) states.emplace_back(uint32_t(list->kind), list->value);
    }
    // The value the last list gave a kind; `found` false when none did.
    int32_t Last(uint32_t kind, bool* found = nullptr) const {
        for (auto it = states.rbegin(); it != states.rend(); ++it)
            if (it->first == kind) {
                if (found) *found = true;
                return it->second;
            }
        if (found) *found = false;
        return 0;
    }
    bool Has(uint32_t kind) const {
        bool found;
        Last(kind, &found);
        return found;
    }
    static float AsFloat(int32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::vector<std::pair<uint32_t, int32_t>> states;
    std::vector<KedoLightDescriptor> lights;
    std::vector<SkySegmentCopy> segments;
};

// Names each draw after the layer it belongs to, in order: "dome", "fog" (segments of those
// geometries) and "flat" (a locked descriptor). The flat layer's grid is kept.
class SkyCamera : public KedoCamera {
public:
    SkyCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void RenderItem(const KedoRenderItem& item, unsigned int) override {
        const auto in = [&](KedoMeshGeometry* g) {
            if (!g) return false;
            for (KedoSegmentList::Iterator it(*g->GetSegments()); it; it++)
                if (*it == item.segment) return true;
            return false;
        };
        trail.push_back(in(SkyDome::GetGeometry()) ? "dome" : in(SkyFog::GetGeometry()) ? "fog" : "other");
        itemMatrices.push_back(item.matrix);
    }
    void Lock(KedoRenderDescriptor& d, bool) override {
        positions.assign(size_t(d.vertexCount) * 3, 0.0f);
        colours.assign(size_t(d.vertexCount), KedoColor(0, 0, 0, 0));
        indices.assign(size_t(d.indexCount), 0);
        d.vertexRecord.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, d.vertexCount};
        d.vertexRecord.streams[KEDO_STREAM_DIFFUSE] = {colours.data(), 1, 1, d.vertexCount};
        d.indices = indices.data();
    }
    void Render(const KedoRenderDescriptor& d) override {
        trail.push_back("flat");
        flatVertices = d.vertexCount;
        flatIndices = d.indexCount;
    }
    std::vector<std::string> trail;
    std::vector<KedoMatrix> itemMatrices;
    std::vector<float> positions;
    std::vector<KedoColor> colours;
    std::vector<uint16_t> indices;
    int flatVertices = 0;
    int flatIndices = 0;
};

class SkyTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        host::dvd::UseMemoryUserFolder();
        sWaterLevel = 0.0f;
        sWater = false;
        SkyWorldTerrain::SetLinks({Water, WaterColour, nullptr});
    }
    void TearDown() override {
        Close_Sky();
        SkyTextureOverlay::Release();
        SkyWorldTerrain::SetLinks({});
        if (camera) {
            if (gameVisWorld) gameVisWorld->SetCurrentCamera(gameVisWorld->GetCamera());
            camera->Release();
        }
        camera = nullptr;
        if (video) video->Release();
        video = nullptr;
        if (gameVisWorld) gameVisWorld->Release();
        gameVisWorld = nullptr;
        if (VarSys::sysInit) VarSys::Done();
        host::dvd::SetUserFolder("");
        DiscTest::TearDown();
    }
    // Mounts the disc, brings up the visual world, then the recording device (made last, so the
    // one cameras render through) and the recording camera as the world's current one; Init_Sky.
    void Start() {
        Mount();
        KedoFile::AddPath(".", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        video = new (false) SkyRecordingVideo;
        camera = new (false) SkyCamera;
        camera->SetZoom(1.5707964f, 1.0f, 1000.0f, 1.0f);
        gameVisWorld->SetCurrentCamera(camera);
        Init_Sky();
    }
    // Lays the disc out again with what was written since, as a new disc would be.
    void Remount() {
        host::dvd::Unmount();
        KedoFile::ClearPaths();
        Mount();
        KedoFile::AddPath(".", false);
    }
    void PlaceCamera(float x, float y, float z) {
        camera->SetPosition(KedoVector3(x, y, z));
        camera->UpdatePosition(0.0f);
    }
    // The text Save_Sky wrote under that name, "" when none.
    static std::string Saved(const char* path) {
        std::string text;
        host::dvd::GetMemoryUserFile(path, text);
        return text;
    }

    // The fake world terrain: water at sWaterLevel everywhere while sWater is set, with water
    // slot 1 coloured sWaterColour.
    static inline float sWaterLevel = 0.0f;
    static inline bool sWater = false;
    static inline KedoColor sWaterColour{200, 100, 40, 255};
    static bool Water(float, float, float& level) {
        level = sWaterLevel;
        return sWater;
    }
    static bool WaterColour(KedoColor& out) {
        if (!sWater) return false;
        out = sWaterColour;
        return true;
    }

    SkyRecordingVideo* video = nullptr;
    SkyCamera* camera = nullptr;
};

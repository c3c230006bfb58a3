/*
 * Draws the radar from static members that its drawing steps share. Install hooks Init, Update and
 * Done into the game's feature lists; Init, through SetVisible, registers Render with three views.
 * Render first works out heading, centre, size and scale, which ToScreen, GetObjectify and the
 * steps it calls then read, so they depend on it having run. The draw order is the stacking order:
 * map, objective pulses, objects, ring. Update only moves the zoom range, which the next Render
 * turns into a scale.
 */
#include "game/views/player/hud/MapRadar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoSphere.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/ai/AiData.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/environment/WorldGrid.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/GameCamera.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/HudTexture.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

KedoRenderState MapRadar::renderStates[9] = {{16u, 1}, {10u, 5}, {11u, 6}, {1u, 1}, {3u, 0},
                                             {7u, 0},  {38u, 0}, {17u, 0}, {}};
KedoSurfaceStage MapRadar::surfaceStages[14] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 2},
                                                {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                                {17u, 2}, {16u, 2}, {18u, 0}, {}};
KedoSurfaceStage MapRadar::surfaceStagesCircle[12] = {{24u, 0}, {11u, 1}, {2u, 2},  {3u, 1},
                                                      {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                                      {17u, 2}, {16u, 2}, {18u, 0}, {}};

namespace {

constexpr VIEW_ID kViews[] = {VIEW_COCKPIT, VIEW_FORWARD, VIEW_MULTIPLAYER};
constexpr KedoColor kMapColour{255, 255, 255, 255};
constexpr KedoColor kTeamColour[3] = {{255, 255, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
constexpr KedoColor kOpaqueBlack{0, 0, 0, 255};
// The objects' formats: screen position, colour, specular colour and one or two coordinate sets.
constexpr uint32_t kFormatOneSet = 0x131;
constexpr uint32_t kFormatTwoSets = 0x231;

// Clamps both inputs: a negative affiliation counts as 0 and takes white, and a fade below zero
// gives alpha 0, since converting an out-of-range float to uint8_t is undefined.
KedoColor Team(int affiliation, float alpha) {
    KedoColor c = kTeamColour[std::clamp(affiliation, 0, 2)];
    c.a = uint8_t(std::clamp(alpha, 0.0f, 255.0f));
    return c;
}

GameObject* PlayerObject() {
    return gameSimWorld ? gameSimWorld->GetPlayer(gCurrentActiveObject) : nullptr;
}

int TeamOf(const KedoObject* object) {
    const GameObject* g = object ? KedoCast<GameObject>(const_cast<KedoObject*>(object)) : nullptr;
    return g ? g->GetTeam() : -1;
}

// Vertices are given in screen pixels and carry their own reciprocal depth, that of the near
// plane; 1 avoids dividing by zero.
float Rhw(const KedoCamera* camera) {
    const float n = camera->GetNearPlane();
    return n > 0.0f ? 1.0f / n : 1.0f;
}

void Vertex(KedoRenderDescriptor& d, float x, float y, float rhw, KedoColor colour, float u, float v) {
    d.vertexRecord.Position(x, y, 0.0f, rhw);
    d.vertexRecord.Color(colour);
    d.vertexRecord.SpecularColor(kOpaqueBlack);
    d.vertexRecord.UV(u, v);
}

} // namespace

void MapRadar::Install() {
    GameFeature::PostLoadAdd(kHookKey, Init);
    GameFeature::SimulateAdd(kHookKey, Update);
    GameFeature::PostRunAdd(kHookKey, Done);
}

bool MapRadar::MapName(const char* terrainName, char (&out)[kNameChars]) {
    out[0] = 0;
    if (!terrainName || !terrainName[0]) return false;
    // SplitPath writes a name part as long as the path: keep it in a buffer of the path's size.
    const size_t length = std::strlen(terrainName);
    std::vector<char> name(length + 1, 0), ext(length + 1, 0), dir(length + 1, 0);
    SplitPath(terrainName, nullptr, dir.data(), name.data(), ext.data());
    const int written = std::snprintf(out, sizeof out, "%s.tga", name.data());
    // snprintf returns the length it wanted to write, so 64 or more means a cut name. 59
    // characters plus .tga make 63 and fit with the ending zero; 60 make 64 and are refused.
    if (written < 0 || written >= int(sizeof out)) {
        out[0] = 0;
        return false;
    }
    return true;
}

void MapRadar::Init() {
    Done();
    KedoVideo* video = KedoCamera::mVideo;
    if (video) {
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("FlexibleMaterial", 0);
        sMaterial = video->CreateMaterial(desc);
        if (sMaterial) sMaterial->AttachRenderStates(renderStates);
    }
    char name[kNameChars] = "";
    const GameEntity* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    if (terrain) MapName(terrain->GetName(), name);
    KedoSurface* map = HudTexture::Load(name);
    // The clamp in Render and the division in RenderMap need a map size in grid cells even without
    // an image.
    sWidth = map ? map->GetWidth() : 256;
    sHasMap = map != nullptr;
    if (map) {
        if (sMaterial) {
            sMaterial->AttachSurface(map, 0);
            sMaterial->AttachSurfaceStages(surfaceStages, 0);
        }
        map->Release();
    }
    if (KedoSurface* mask = HudTexture::Load("RadarMapAlpha.tga")) {
        if (sMaterial) {
            sMaterial->AttachSurface(mask, 1);
            sMaterial->AttachSurfaceStages(surfaceStagesCircle, 1);
        }
        mask->Release();
    }
    sZoomRange = 600.0f;
    sZoomTimer = 0.0f;
    sRingTexture = HudTexture::Load("RadarMapRing.tga");
    sCircleTexture = HudTexture::Load("RadarMapAlpha.tga");
    sArrowTexture = HudTexture::Load("arrow.tga");
    SetVisible(true);
}

// Stops the drawing before the material and textures go. Each pointer it releases is null
// afterwards, so Init can call it first and a second call releases nothing.
void MapRadar::Done() {
    SetVisible(false);
    if (sMaterial) sMaterial->Release();
    sMaterial = nullptr;
    sHasMap = false;
    HudTexture::Drop(sRingTexture);
    HudTexture::Drop(sCircleTexture);
    HudTexture::Drop(sArrowTexture);
}

void MapRadar::Update(float dt) {
    sZoomTimer -= dt;
    const float target = sZoomTimer > 0.0f ? sZoomOutZoom : sNormalZoom;
    // Eases by a share of the gap: a step of 0.005 s covers half of it, so 600 moves to 800 on the
    // way to 1000. From 0.01 s on the share is clamped to 1 and the range lands on the target
    // without overshooting.
    const float k = std::clamp(100.0f * dt, 0.0f, 1.0f);
    sZoomRange += k * (target - sZoomRange);
}

void MapRadar::SetVisible(bool visible) {
    // Returning early when nothing changes keeps Render from being added twice to a view.
    if (visible == sVisible) return;
    sVisible = visible;
    for (VIEW_ID view : kViews) {
        if (visible)
            GameFeature::RenderAdd(view, kRenderKey, Render);
        else
            GameFeature::RenderDel(view, kRenderKey);
    }
}

// Takes effect in Update: the range goes to zoomOutRange while the timer is above zero, then back
// to sNormalZoom. A new call replaces both the range and the time left.
void MapRadar::SetZoom(float zoomOutRange, float time) {
    sZoomOutZoom = zoomOutRange;
    sZoomTimer = time;
}

// Projects onto the right and front axes, which are both horizontal, so height drops out. Screen y
// grows downward, hence the minus: at a scale of 0.14, a point 100 m ahead lies 14 pixels above
// the centre.
void MapRadar::ToScreen(const KedoVector3& world, float& x, float& y) {
    const KedoVector3 l = world - sPosit;
    x = sCenterX + sScale * DotProduct(l, sRight);
    y = sCenterY - sScale * DotProduct(l, sFront);
}

void MapRadar::Render(KedoCamera* camera) {
    if (!camera) return;
    const bool mp = MultiplayerManager::IsEnabled();
    const GameCamera* record = GameCamera::Instance(gCurrentActiveObject);
    if (record && record->zoomed && !record->directControls) return;

    // Looking straight down the heading has no horizontal part: the radar keeps the last one.
    const KedoVector3 d = camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    if (h > 1e-6f) {
        sFront = KedoVector3(d.x / h, 0.0f, d.z / h);
    } else if (DotProduct(sFront, sFront) == 0.0f) {
        sFront = KedoVector3(0.0f, 0.0f, 1.0f);
    }
    sRight = KedoVector3(sFront.z, 0.0f, -sFront.x);

    KedoVector3 p = camera->GetWorldPosition();
    if (!mp) {
        // Keeps the disc inside the map, whose middle is the world's origin. With half at 1000 and
        // a range of 600, a camera at x 900 gives a centre at 400. In a match the camera itself
        // stays the centre.
        const float half = 0.5f * float(sWidth) * METERS_PER_GRID;
        for (float* c : {&p.x, &p.z}) {
            if (*c - sZoomRange < -half)
                *c = -half + sZoomRange;
            else if (*c + sZoomRange > half)
                *c = half - sZoomRange;
        }
    }
    sPosit = p;
    const KedoRect& pane = camera->GetPane();
    // For a pane 480 pixels high this is 0.7 * 239.99, about 168 pixels across, or 126 in a match
    // with more than one player.
    sSize = 0.7f * (float(pane.bottom - pane.top + 1) / 2.0f - 0.01f);
    if (mp && MultiplayerManager::GetNumPlayers() > 1) sSize *= 0.75f;
    // Pixels per metre: half the disc covers the zoom range, so 84 pixels for 600 m give 0.14.
    sScale = 0.5f * sSize / sZoomRange;
    sCenterX = float(pane.right - 14) - 0.5f * sSize;
    sCenterY = float(pane.bottom - 18) - 0.5f * sSize;

    RenderMap(camera);
    RenderObjectives(camera);
    RenderObjects(camera);
    // Without the ring's texture the ring is left out.
    if (sRingTexture) {
        Draw2DUtil::SetColor(255, 255, 255, 255);
        Draw2DUtil::DrawRotated(sRingTexture, -std::atan2(sFront.x, sFront.z), sCenterX, sCenterY, sSize,
                                sSize);
    }
}

void MapRadar::RenderMap(KedoCamera* camera) {
    if (!sMaterial) return;
    if (!sHasMap && !MultiplayerManager::IsEnabled()) return;
    const KedoColor colour = MultiplayerManager::IsEnabled() ? KedoColor{0, 0, 0, 255} : kMapColour;
    // Texture units per metre: the image spans 0 to 1 over sWidth grid cells, with the world's
    // origin at 0.5. v falls as z grows, so +z is the image's top.
    const float g = GRIDS_PER_METER / float(sWidth);
    const float R = sZoomRange;
    const float rhw = Rhw(camera);
    const float cu = 0.5f + sPosit.x * g, cv = 0.5f - sPosit.z * g;
    // Texture steps from the centre to the disc's right edge (au, av) and to its top (uu, uv).
    // Facing +z they are (gR, 0) and (0, -gR), so the upper left corner reads (cu - gR, cv - gR).
    const float au = g * R * sRight.x, av = -g * R * sRight.z;
    const float uu = g * R * sFront.x, uv = -g * R * sFront.z;
    const float x0 = sCenterX - 0.5f * sSize, x1 = sCenterX + 0.5f * sSize;
    const float y0 = sCenterY - 0.5f * sSize, y1 = sCenterY + 0.5f * sSize;
    KedoRenderDescriptor d(camera);
    d.format = kFormatTwoSets;
    d.material = sMaterial;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.vertexCount = 4;
    camera->Lock(d, true);
    struct Corner {
        float x, y, across, up, u1, v1;
    } corners[4] = {
        {x0, y0, -1, 1, 0, 0}, {x0, y1, -1, -1, 0, 1}, {x1, y0, 1, 1, 1, 0}, {x1, y1, 1, -1, 1, 1}};
    for (const Corner& c : corners) {
        Vertex(d, c.x, c.y, rhw, colour, cu + c.across * au + c.up * uu, cv + c.across * av + c.up * uv);
        // The second set spans the whole square whatever the heading, so the mask in stage 1 does
        // not turn with the map.
        d.vertexRecord.SecondUV(c.u1, c.v1);
    }
    camera->Unlock(d);
    camera->Render(d);
}

// Callback for EnumObjectify: sorts one marker into the ring or the arrow list, which
// RenderObjectives draws afterwards. A marker without an object takes affiliation 0, white; one
// with an object takes the team of its root.
void MapRadar::GetObjectify(KedoObject* object, const KedoVector3& position, float) {
    const GameObject* player = PlayerObject();
    if (!player) return;
    const int aff =
        object ? GetAffiliation(player->GetTeam(), TeamOf(static_cast<KedoObject*>(object->GetRoot()))) : 0;
    const KedoVector3 d = position - sPosit;
    // One pulse lasts 512 ms: the size grows from 0 while alpha falls from 255. At 256 ms the
    // phase is 0.5 and alpha 127.
    const float phase = float(KedoTime::GetTimeMs() % 512u) / 512.0f;
    const float r88 = 0.88f * sZoomRange;
    const KedoColor colour = Team(aff, 255.0f - 255.0f * phase);
    // Measured in three dimensions, so height can push a marker past the rim: 300 m up and 450 m
    // ahead is 541 m, over the 528 m that 88 percent of a 600 m range gives.
    const float lengthSq = DotProduct(d, d);
    if (lengthSq > r88 * r88) {
        if (sArrowCount >= kMaxArrows) return;
        const KedoVector3 u = d * (1.0f / std::sqrt(lengthSq));
        const float a = DotProduct(u, sRight), b = DotProduct(u, sFront);
        // The direction's second part is negated because screen y grows downward.
        sArrowItem[sArrowCount++] = {
            sCenterX + sScale * r88 * a, sCenterY - sScale * r88 * b, a, -b, 0.0625f * sSize * phase, colour};
        return;
    }
    if (sCircleCount >= kMaxCircles) return;
    sCircleItem[sCircleCount++] = {sCenterX + sScale * DotProduct(d, sRight),
                                   sCenterY - sScale * DotProduct(d, sFront),
                                   0.0f,
                                   0.0f,
                                   0.125f * sSize * phase,
                                   colour};
}

void MapRadar::DrawPulses(KedoCamera* camera, KedoSurface* texture, const ObjectiveData* items, int count,
                          bool arrows) {
    if (count <= 0) return;
    camera->SetRenderStates(renderStates);
    camera->SetTextureStages(0, texture, surfaceStages, false);
    const float rhw = Rhw(camera);
    KedoRenderDescriptor d(camera);
    d.format = kFormatOneSet;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = 4 * count;
    d.indexCount = 6 * count;
    camera->Lock(d, true);
    for (int i = 0; i < count; ++i) {
        const ObjectiveData& item = items[i];
        const float x = item.screenX, y = item.screenY, s = item.size;
        if (arrows) {
            const float a = item.dirX, b = item.dirY;
            // (a, b) runs from tail to tip and (-b, a) is its perpendicular; u goes from 0 at the
            // tail to 1 at the tip, so the image's right side leads.
            const float tipX = x + s * a, tipY = y + s * b, tailX = x - s * a, tailY = y - s * b;
            Vertex(d, tipX - s * b, tipY + s * a, rhw, item.color, 1, 0);
            Vertex(d, tipX + s * b, tipY - s * a, rhw, item.color, 1, 1);
            Vertex(d, tailX + s * b, tailY - s * a, rhw, item.color, 0, 1);
            Vertex(d, tailX - s * b, tailY + s * a, rhw, item.color, 0, 0);
        } else {
            Vertex(d, x - s, y - s, rhw, item.color, 0, 0);
            Vertex(d, x + s, y - s, rhw, item.color, 1, 0);
            Vertex(d, x + s, y + s, rhw, item.color, 1, 1);
            Vertex(d, x - s, y + s, rhw, item.color, 0, 1);
        }
        if (d.indices) {
            const uint16_t base = uint16_t(4 * i);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                      base, uint16_t(base + 2), uint16_t(base + 3)};
            std::memcpy(d.indices + 6 * i, quad, sizeof quad);
        }
    }
    camera->Unlock(d);
    camera->Render(d);
}

void MapRadar::RenderObjectives(KedoCamera* camera) {
    // The lists are static, so without this reset markers of earlier draws would pile up until the
    // caps.
    sCircleCount = 0;
    sArrowCount = 0;
    ObjectiveDisplay::EnumObjectify(GetObjectify);
    DrawPulses(camera, sCircleTexture, sCircleItem, sCircleCount, false);
    DrawPulses(camera, sArrowTexture, sArrowItem, sArrowCount, true);
}

// For ten seconds after radarTime, walks the drawn position from radarPosition towards the real
// one. It changes both the sphere, for this draw, and radarPosition, for the next, so progress
// depends on how often it is called and not on elapsed time.
void MapRadar::PreventTeleport(GameObject* object, KedoSphere* sphere) {
    Rv_AiData* ai = gGetAiData(object);
    if (!ai || !gameSimWorld || !sphere) return;
    if (gameSimWorld->simTime - ai->radarTime >= 10.0f) return;
    const KedoVector3 prev = ai->radarPosition;
    const KedoVector3 c(sphere->position.x, sphere->position.y, sphere->position.z);
    const KedoVector3 d = c - prev;
    const float dh = std::sqrt(d.x * d.x + d.z * d.z);
    const Physics* physics = object->GetPhysics();
    float speed = 200.0f;
    if (physics) {
        const float top = physics->GetTopSpeed();
        // A top speed up to 50 counts as 75, a step of 3.75 m a call; a faster unit, or one
        // without physics, counts as at least 200, a step of 10 m.
        speed = top <= 50.0f ? 75.0f : std::max(top, 200.0f);
    }
    // A big gap is first cut to 400 m: 1000 m away gives a move of 600, and the next call, 400
    // away, moves 10.
    const float allowed = std::max(dh - 400.0f, speed * 0.05f);
    if (dh <= allowed) return;
    const float length = std::sqrt(DotProduct(d, d));
    // length cannot be 0 here: dh is above a positive allowed, and length is no less than dh.
    const KedoVector3 p = prev + d * (allowed / length);
    sphere->position = KedoVector4(p.x, p.y, p.z, 1.0f);
    ai->radarPosition = p;
}

void MapRadar::RenderObjects(KedoCamera* camera) {
    GameObject* player = PlayerObject();
    PhysicsManager* physics = PhysicsManager::Get();
    if (!player || !physics) return;
    const bool mp = MultiplayerManager::IsEnabled();
    // Margins of 2 and 4 pixels, turned into metres because put scales everything back by sScale;
    // they keep small units visible at a wide range.
    const float px2 = 2.0f / sScale, px4 = 4.0f / sScale;
    const float rhw = Rhw(camera);
    const float r88 = 0.88f * sZoomRange, r88Sq = r88 * r88;
    camera->SetRenderStates(renderStates);
    camera->SetTextureStages(0, nullptr, nullptr, false);

    KedoObject* found[kMaxObjects];
    const int count = physics->GetObjectsInRange(nullptr, sPosit, r88, found, kMaxObjects);
    struct Entry {
        GameObject* object;
        KedoSphere sphere;
    };
    std::vector<Entry> buildings, others;
    buildings.reserve(size_t(count));
    others.reserve(size_t(count));
    const KedoObject* terrain = gameSimWorld ? gameSimWorld->terrain : nullptr;
    for (int i = 0; i < count; ++i) {
        GameObject* o = KedoCast<GameObject>(found[i]);
        if (!o || o == terrain) continue;
        if ((o->GetObjectFlags() & OBJECT_FLAG_NORADAR) && !(mp && o == player)) continue;
        const KedoVector3 offset = o->GetWorldPosition() - sPosit;
        if (DotProduct(offset, offset) > r88Sq) continue;
        const KedoSphere sphere = o->GetVisTestSphere(nullptr);
        // Leaves out shapes whose half width or half depth exceeds 0.3 of the radius, about 158 m
        // at a range of 600.
        if (sphere.size.x > 0.3f * r88 || sphere.size.z > 0.3f * r88) continue;
        (o->GetCategory() == 4 ? buildings : others).push_back({o, sphere});
    }

    auto put = [&](KedoRenderDescriptor& d, const KedoVector3& w, KedoColor colour) {
        float x, y;
        ToScreen(w, x, y);
        Vertex(d, x, y, rhw, colour, 0, 0);
    };
    // 1 at the centre, 0.75 half way out, 0 at r88. A sphere moved by PreventTeleport can lie
    // further out and give a negative value, which Team clamps.
    auto fade = [&](const KedoVector3& c) {
        const KedoVector3 l = c - sPosit;
        return 1.0f - DotProduct(l, l) / r88Sq;
    };

    if (!buildings.empty()) {
        KedoRenderDescriptor d(camera);
        d.format = kFormatOneSet;
        d.primitive = KedoRenderDescriptor::kLines;
        // Room for all the buildings; a match skips neutral ones, so the counts are lowered to
        // what was written before Unlock.
        d.vertexCount = 4 * int(buildings.size());
        d.indexCount = 8 * int(buildings.size());
        camera->Lock(d, true);
        int written = 0;
        for (const Entry& e : buildings) {
            const int aff = GetAffiliation(player->GetTeam(), e.object->GetTeam());
            if (mp && aff <= 0) continue;
            const KedoVector3 c(e.sphere.position.x, e.sphere.position.y, e.sphere.position.z);
            const KedoColor colour = Team(aff, 128.0f * fade(c));
            const KedoVector3 X =
                KedoVector3(e.sphere.right.x, e.sphere.right.y, e.sphere.right.z) * e.sphere.size.x;
            const KedoVector3 Z =
                KedoVector3(e.sphere.front.x, e.sphere.front.y, e.sphere.front.z) * e.sphere.size.z;
            put(d, c - X - Z, colour);
            put(d, c + X - Z, colour);
            put(d, c + X + Z, colour);
            put(d, c - X + Z, colour);
            if (d.indices) {
                const uint16_t b = uint16_t(4 * written);
                const uint16_t lines[8] = {b,
                                           uint16_t(b + 1),
                                           uint16_t(b + 1),
                                           uint16_t(b + 2),
                                           uint16_t(b + 2),
                                           uint16_t(b + 3),
                                           uint16_t(b + 3),
                                           b};
                std::memcpy(d.indices + 8 * written, lines, sizeof lines);
            }
            ++written;
        }
        d.vertexCount = 4 * written;
        d.indexCount = 8 * written;
        camera->Unlock(d);
        camera->Render(d);
    }

    if (!others.empty()) {
        KedoRenderDescriptor d(camera);
        d.format = kFormatOneSet;
        d.primitive = KedoRenderDescriptor::kTriangleList;
        d.vertexCount = 3 * int(others.size());
        camera->Lock(d, true);
        int written = 0;
        for (Entry& e : others) {
            // Runs before the affiliation test, so units hidden in a match move on too; the colour
            // and corners below then use the moved centre.
            PreventTeleport(e.object, &e.sphere);
            const int aff = GetAffiliation(player->GetTeam(), e.object->GetTeam());
            if (mp && aff <= 0) continue;
            const KedoVector3 c(e.sphere.position.x, e.sphere.position.y, e.sphere.position.z);
            const KedoColor colour = Team(aff, 255.0f * fade(c));
            const float m = e.object == player ? px4 : px2;
            const KedoVector3 F =
                KedoVector3(e.sphere.front.x, e.sphere.front.y, e.sphere.front.z) * (e.sphere.size.z + m);
            const KedoVector3 X =
                KedoVector3(e.sphere.right.x, e.sphere.right.y, e.sphere.right.z) * (e.sphere.size.x + m);
            put(d, c + X - F, colour);
            put(d, c + F, colour);
            put(d, c - X - F, colour);
            ++written;
        }
        d.vertexCount = 3 * written;
        camera->Unlock(d);
        camera->Render(d);
    }
}

/*
 * Keeps a packed array of bars for each view: entries 0 to mBarCount - 1 are in use, and each
 * holds one reference to its object. Install hooks the functions into the game's phases:
 * Initialize empties the lists and loads the texture, Update drops bars whose object is gone,
 * Render draws the list of the current view, and Release gives the references back. Removing a bar
 * moves the last one into its place, so the order of the stack at the top of the screen can
 * change.
 */
#include "game/views/player/hud/HealthBarManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameFeature.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/shell/ShellState.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/HudTexture.h"

HealthBarManager::BarInfo HealthBarManager::mBarInfo[kViews][kMaxBars];

namespace {

// These are kinds of view, each of which needs its own render hook; the view index of the bar
// lists is the player's number, taken from gCurrentActiveObject.
constexpr VIEW_ID kRenderViews[] = {VIEW_MULTIPLAYER, VIEW_FORWARD, VIEW_COCKPIT, VIEW_FREE};

bool ValidView(int view) {
    return view >= 0 && view < HealthBarManager::kViews;
}

// A match with a single player keeps full size; only a shared screen halves the bars.
float SizeFactor() {
    return MultiplayerManager::IsEnabled() && MultiplayerManager::GetNumPlayers() > 1 ? 0.5f : 1.0f;
}

bool Zoomed() {
    const CrossHairManager* hairs = CrossHairManager::Instance(gCurrentActiveObject);
    return hairs && hairs->IsZoomed();
}

} // namespace

void HealthBarManager::Install() {
    GameFeature::PreLoadAdd(kHookKey, Initialize);
    GameFeature::PostRunAdd(kHookKey, Release);
    GameFeature::SimulateAdd(kHookKey, Update);
    for (VIEW_ID view : kRenderViews) GameFeature::RenderAdd(view, kHookKey, Render);
}

// Entries are overwritten without releasing their objects, so lists that still hold bars must go
// through Release first. The texture is released here, so loading again does not leak it.
void HealthBarManager::Initialize() {
    for (int v = 0; v < kViews; ++v) {
        for (BarInfo& bar : mBarInfo[v]) bar = BarInfo{};
        mBarCount[v] = 0;
    }
    if (mHealthBarTexture) mHealthBarTexture->Release();
    SURFACE_CONTEXT context{};
    context.conversion = 1;
    context.flag = 1;
    mHealthBarTexture =
        KedoCamera::mVideo ? KedoCamera::mVideo->UseSurface("HealthBar.tga", context) : nullptr;
    mHealthBarWidth = 128.0f;
    mHealthBarHeight = 16.0f;
}

// The counts stay as they are until Initialize zeroes them; the cleared pointers keep a second
// call from releasing an object twice.
void HealthBarManager::Release() {
    for (int v = 0; v < kViews; ++v) {
        for (int i = 0; i < mBarCount[v]; ++i) {
            BarInfo& bar = mBarInfo[v][i];
            if (bar.object) bar.object->Release();
            bar.object = nullptr;
        }
    }
    HudTexture::Drop(mHealthBarTexture);
}

void HealthBarManager::AddBar(int view, GameObject* object, const char* label, bool screenTop, bool above,
                              float maxDepth) {
    if (!ValidView(view) || !object) return;
    for (int i = 0; i < mBarCount[view]; ++i) {
        if (mBarInfo[view][i].object == object) {
            // The first call's label, placement and depth stay; those of later calls are ignored.
            ++mBarInfo[view][i].useCount;
            return;
        }
    }
    // Tested after the search, so a full list still counts further uses of a bar it already has. A
    // new object is dropped silently.
    if (mBarCount[view] >= kMaxBars) return;
    object->AddRef();
    BarInfo& bar = mBarInfo[view][mBarCount[view]++];
    bar = BarInfo{};
    bar.object = object;
    bar.useCount = 1;
    bar.screenTop = screenTop ? 1 : 0;
    bar.above = above;
    // The fixed "%s" keeps percent signs in a label from being read as formats, and snprintf cuts
    // the text and terminates it.
    std::snprintf(bar.label, sizeof bar.label, "%s", label ? label : "");
    bar.maxDepth = maxDepth;
}

// The index must be that of a bar in use. The last bar moves into the gap together with its
// reference, so no AddRef is needed, and the old last slot is blanked: removing a from {a, b, c}
// leaves {c, b}.
void HealthBarManager::RemoveAt(int view, int index) {
    BarInfo& bar = mBarInfo[view][index];
    GameObject* object = bar.object;
    // The slot lets go of the pointer before Release, which may destroy the object.
    bar.object = nullptr;
    if (object) object->Release();
    const int last = --mBarCount[view];
    if (index != last) bar = mBarInfo[view][last];
    mBarInfo[view][last] = BarInfo{};
}

void HealthBarManager::RemoveBar(int view, GameObject* object) {
    if (!ValidView(view) || !object) return;
    for (int i = 0; i < mBarCount[view]; ++i) {
        BarInfo& bar = mBarInfo[view][i];
        if (bar.object != object) continue;
        --bar.useCount;
        // Two AddBar calls need two RemoveBar calls; an object has at most one bar in a view, so
        // the rest of the scan finds nothing.
        if (bar.useCount > 0) continue;
        RemoveAt(view, i);
        return;
    }
}

// Removal here ignores the use count. The index stays put after a removal, because the bar moved
// into the slot has not been tested yet.
void HealthBarManager::Update(float) {
    for (int v = 0; v < kViews; ++v) {
        for (int i = 0; i < mBarCount[v];) {
            const GameObject* object = mBarInfo[v][i].object;
            const StatusData* status = StatusData::Get(object);
            if (!object || !object->IsLive() || (status && status->IsExploded()))
                RemoveAt(v, i);
            else
                ++i;
        }
    }
}

void HealthBarManager::DrawBar(const GameObject* object, float x, float y, float s) {
    const StatusData* status = StatusData::Get(object);
    if (!status) return;
    const float total = status->maxHull + status->maxShield;
    // Hull and shield share one bar: hull 50 of 100 with shield 100 of 100 gives 150 / 200 = 0.75.
    // With both maxima zero, only the empty bar is drawn.
    const float f = total > 0.0f ? std::clamp((status->hull + status->shield) / total, 0.0f, 1.0f) : 0.0f;
    Draw2DUtil::SetColor(255, 255, 255, 255);
    Draw2DUtil::DrawExt(mHealthBarTexture, x, y, s * mHealthBarWidth, s * mHealthBarHeight, 0, 0,
                        mHealthBarWidth, mHealthBarHeight);
    // The filled picture lies below the empty one in the texture. Source and destination widths
    // are both cut by f, so the picture is cropped, not squeezed.
    if (f > 0.0f)
        Draw2DUtil::DrawExt(mHealthBarTexture, x, y, s * mHealthBarWidth * f, s * mHealthBarHeight, 0,
                            mHealthBarHeight, mHealthBarWidth * f, mHealthBarHeight);
}

void HealthBarManager::Render(KedoCamera* camera) {
    if (!camera || gShellSettings.mAttractMode == 1) return;
    const int view = gCurrentActiveObject;
    if (!ValidView(view)) return;
    const GameObject* player = ViewManager::GetActiveObject(view);
    if (!player || !player->IsLive()) return;
    const KedoRect& pane = camera->GetPane();
    // The stack starts afresh on each call, 45 below the top of the pane.
    mScreenTopY = float(pane.top) + 45.0f;
    const float s = SizeFactor();
    for (int i = 0; i < mBarCount[view]; ++i) {
        BarInfo& bar = mBarInfo[view][i];
        if (!bar.screenTop) {
            RenderOverlayBar(camera, bar);
            continue;
        }
        const float centre = float(pane.left) + camera->GetHalfWidth();
        DrawBar(bar.object, centre - 0.5f * s * mHealthBarWidth, mScreenTopY, s);
        if (bar.label[0])
            DrawTextUtil::Draw(camera, bar.label, centre,
                               mScreenTopY + 0.5f * mHealthBarHeight -
                                   0.5f * float(DrawTextUtil::GetFontHeight()),
                               0, 1.0f, 1.0f);
        // The step is not scaled by s, so bars stay 20 apart in a split screen too. It is taken
        // even if the object has no status and nothing was drawn.
        mScreenTopY += mHealthBarHeight + 4.0f;
    }
}

void HealthBarManager::RenderOverlayBar(KedoCamera* camera, BarInfo& bar) {
    const GameObject* object = bar.object;
    if (!object) return;
    const bool zoomed = Zoomed();
    KedoVector3 p = object->GetWorldPosition();
    const float height = object->GetDimensions().y;
    if (bar.above)
        p.y += height;
    else if (!zoomed)
        p.y -= 0.75f * height;
    float sx, sy;
    const float z = CrossHairManager::Project(camera, p, sx, sy);
    if (z > bar.maxDepth) return;
    const float s = SizeFactor();
    // Widths are 128 * s * k: 64 normally, 32 in a split screen, and 64 again when zoomed in a
    // split screen, where k = 1 makes up for s = 0.5.
    float k = 0.5f;
    if (zoomed) {
        sy += 50.0f;
        if (s < 1.0f) k = 1.0f;
    }
    sy -= k * mHealthBarHeight;
    const KedoRect& pane = camera->GetPane();
    // Only the middle of the bar's upper edge is tested, so a bar near the border may hang partly
    // outside the pane.
    if (sx < float(pane.left) || sx > float(pane.right) || sy < float(pane.top) || sy > float(pane.bottom))
        return;
    DrawBar(object, sx - 0.5f * s * k * mHealthBarWidth, sy, s * k);
}

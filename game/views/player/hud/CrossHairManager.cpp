/*
 * Tracks enemies in lock range for up to four players and draws boxes, edge arrows, a reticule and
 * the zoom frame over their views. Update runs on the physics tick: it works out the aim, adds
 * enemies found around it, then ages or drops the entries and moves the reticule. RenderCallback
 * later picks the instance of the player being drawn, and Render projects the stored world
 * positions onto that camera's pane. The two share the entries' timers, since Render restarts the
 * timer of an entry that is off screen. Instances exist between Create and Destroy, and a tracked
 * entry holds a reference to its owner until it is removed.
 */
#include "game/views/player/hud/CrossHairManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/ai/AiData.h"
#include "game/app/Controller.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/shell/ShellState.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/FontSys.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/HudTexture.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

namespace {

constexpr float kPi = 3.14159265f;
// The same list serves the render hooks and PlayerView, so tracking runs in just the views where
// the overlay is drawn.
constexpr VIEW_ID kViews[] = {VIEW_MULTIPLAYER, VIEW_FORWARD, VIEW_COCKPIT};

KedoVector3 Row(const KedoVector4& r) {
    return {r.x, r.y, r.z};
}

// The unit a part belongs to: the part itself or the nearest game object above it.
GameObject* RootOf(KedoObject* object) {
    for (KedoObject* o = object; o; o = o->GetParent())
        if (GameObject* g = KedoCast<GameObject>(o)) return g;
    // Null input also ends here. Update compares the result with non-null units, so a null root
    // matches none of them.
    return nullptr;
}

// An object without status data counts as not exploded and can still be tracked.
bool Exploded(const KedoObject* object) {
    const StatusData* status = StatusData::Get(object);
    return status && status->IsExploded();
}

// Compares squares to save the root; a point exactly at the range counts as inside.
bool InRange(const KedoVector3& a, const KedoVector3& b, float range) {
    const KedoVector3 d = a - b;
    return DotProduct(d, d) <= range * range;
}

// Whether a player takes part in the cross-hairs: in a match only a player 0..3 whose own option
// is on (an index of 4 would read past the four players' records).
bool PlayerShown(int player) {
    // Outside a match even an index beyond 3 passes, so a caller that indexes sInstance has to
    // check the range itself, as RenderCallback does.
    if (!MultiplayerManager::IsEnabled()) return true;
    return player >= 0 && player < CrossHairManager::kPlayers && gShellSettings.players[player].crossHair;
}

bool PlayerView() {
    for (VIEW_ID view : kViews)
        if (ViewManager::IsCurrentView(view)) return true;
    return false;
}

// A maximum of 0, such as a unit without shields, gives 0 instead of a division by zero, and the
// callers then leave the gauge's fill out.
float Ratio(float value, float maximum) {
    return maximum > 0.0001f ? value / maximum : 0.0f;
}

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined. Fractions are cut: 127.5 becomes 127.
uint8_t Byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

void CrossHairManager::Install() {
    GameFeature::PreLoadAdd(kHookKey, Create);
    GameFeature::PostRunAdd(kHookKey, Destroy);
    for (VIEW_ID view : kViews) GameFeature::RenderAdd(view, kHookKey, RenderCallback);
}

// Can run again without a Destroy between: existing instances keep their state, while the textures
// are dropped and loaded afresh.
void CrossHairManager::Create() {
    for (CrossHairManager*& instance : sInstance) {
        if (instance) continue;
        instance = new CrossHairManager;
        instance->zoomSound = SoundEngine::GetSound("Ifc_Zoom", false, true);
    }
    HudTexture::Drop(sTarget), sTarget = HudTexture::Load("targetCorner.tga", 3);
    HudTexture::Drop(sTargetArrow), sTargetArrow = HudTexture::Load("targetArrow.tga", 3);
    HudTexture::Drop(sReticule), sReticule = HudTexture::Load("reticule.tga", 3);
    HudTexture::Drop(sZoom), sZoom = HudTexture::Load("zoomPieces.tga", 3);
    HudTexture::Drop(sZoomScroll), sZoomScroll = HudTexture::Load("zoomScroll.tga", 3);
    // Destroy removes the render hooks that Install added, so they are added here again for the
    // next mission.
    for (VIEW_ID view : kViews) GameFeature::RenderAdd(view, kHookKey, RenderCallback);
}

void CrossHairManager::Destroy() {
    for (CrossHairManager*& instance : sInstance) {
        if (!instance) continue;
        // The destructor releases nothing, so the owners' references and the sound have to be
        // given back before the delete. Setting the slot to null makes Instance return null and
        // lets Create fill it again.
        instance->Clear();
        if (instance->zoomSound) instance->zoomSound->Release();
        delete instance;
        instance = nullptr;
    }
    for (KedoSurface** s : {&sTarget, &sTargetArrow, &sReticule, &sZoom, &sZoomScroll}) HudTexture::Drop(*s);
    for (VIEW_ID view : kViews) GameFeature::RenderDel(view, kHookKey);
}

void CrossHairManager::SetZoomed(bool on) {
    // Compared before the assignment below, so a caller may pass the same value every tick without
    // replaying the sound. A missing sound or sample does not stop the state from changing.
    if (on != zoomed && zoomSound) {
        zoomSound->PlayInit();
        if (Sample* sample = zoomSound->GetChosenSample())
            sample->Play2D(zoomSound, zoomSound->GetVolume(), zoomSound->GetPitch(), 0.0f);
    }
    zoomed = on;
}

void CrossHairManager::Clear() {
    for (CrossHair& c : crossHairs)
        if (c.owner) c.owner->Release();
    crossHairs.clear();
    // The reticule holds no reference, so its part is just forgotten. Its position stays, and the
    // next interest makes it glide from there.
    reticle.part = nullptr;
}

// The pair is the key, so a unit with several targetable parts gets one entry for each part, and
// each entry takes its own reference on the unit.
void CrossHairManager::AddObject(GameObject* owner, KedoObject* part, const KedoVector3& position) {
    for (const CrossHair& c : crossHairs)
        if (c.owner == owner && c.part == part) return;
    CrossHair entry;
    entry.position = position;
    entry.part = part;
    entry.owner = owner;
    if (owner) owner->AddRef();
    // With 0.5 left, Update gives scale 5 * 0.5 + 0.5 = 3 and alpha 0.5; at 0 they are 0.5 and 1.
    // The box shrinks onto its target while it becomes more solid.
    entry.timer = 0.5f;
    crossHairs.push_back(entry);
}

// Starts from the stored aim matrix, which stands if there is no controller or no weapon
// qualifies. Throwers and indirect weapons are passed over. Fire points are averaged within a
// weapon first, so a weapon with four muzzles weighs no more than one with a single muzzle.
void CrossHairManager::Aim(GameObject* unit, KedoVector3& position, KedoVector3& direction) {
    position = Row(aimMatrix.position);
    direction = Row(aimMatrix.front);
    auto* controller = static_cast<Controller*>(unit->GetUserData(GameSimWorld::CRC_CONTROLLER));
    if (!controller) return;
    int counted = 0;
    for (auto* node = controller->GetOutputs().GetFirst(); node; node = node->Next()) {
        const MessagePort* port = node->GetValue();
        if (port->GetType() != PORT_WEAPON) continue;
        const WeaponPhysics* weapon = KedoCast<WeaponPhysics>(port->GetOwner());
        if (!weapon || weapon->IsTypeID(CalcLowerCRC("ThrowerPhysics", 0))) continue;
        const WeaponClass* cls = weapon->GetWeaponClass();
        if (cls && cls->IsIndirect()) continue;
        // A weapon without fire points counts with position and direction 0.
        KedoVector3 p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f);
        const int n = weapon->GetFirePointCount();
        for (int i = 0; i < n; ++i) {
            const KedoMatrix w = weapon->GetFirePoint(i)->GetWorldMatrix();
            p = p + Row(w.position);
            d = d + Row(w.front);
        }
        if (n > 0) {
            p = p * (1.0f / float(n));
            d = d * (1.0f / float(n));
        }
        ++counted;
        const float f = 1.0f / float(counted);
        // A running mean: the first weapon replaces the fallback, and later ones move the result
        // by their share. Positions 2, 4 and 9 give 2, then 2 + 2/2 = 3, then 3 + 6/3 = 5.
        position = counted == 1 ? p : position + (p - position) * f;
        direction = counted == 1 ? d : direction + (d - direction) * f;
    }
}

// A null unit or a player without cross-hairs leaves the entries as they are, whereas leaving the
// player views clears them and their references. The enemy search comes before the ageing loop, so
// a new entry gets its first scale and alpha in the same tick.
void CrossHairManager::Update(GameObject* unit, float dt) {
    if (!unit) return;
    if (!PlayerShown(unit->GetPlayerIndex())) return;
    if (!PlayerView()) {
        Clear();
        return;
    }
    showReticle = !(unit->GetObjectFlags() & OBJECT_FLAG_NORETICLE);

    KedoVector3 aimPos, aimDir;
    Aim(unit, aimPos, aimDir);
    auto* controller = static_cast<Controller*>(unit->GetUserData(GameSimWorld::CRC_CONTROLLER));
    if (!controller) showReticle = false;
    KedoObject* target = controller ? controller->GetTarget() : nullptr;
    // Clearing showReticle above when there is no controller is what makes this dereference valid.
    // The interest stands in for a missing target only while the reticule is shown.
    if (!target && showReticle) target = controller->GetInterest();
    // The target may be a part, so units are compared by root. The target's unit stays tracked
    // even with its box flag off or the reticule hidden.
    GameObject* targetRoot = RootOf(target);

    if (PhysicsManager* physics = PhysicsManager::Get()) {
        KedoObject* found[kMaxQuery];
        // At most kMaxQuery objects are returned. Without a physics manager nothing new is added,
        // but existing entries still age below.
        const int count = physics->GetObjectsInRange(unit, aimPos, lockRange, found, kMaxQuery);
        for (int i = 0; i < count; ++i) {
            GameObject* o = KedoCast<GameObject>(found[i]);
            if (!o || o == unit || !o->IsLive() || !IsMyEnemy(unit, o) || Exploded(o)) continue;
            const bool isTarget = o == targetRoot;
            if (!isTarget && (!showReticle || (o->GetObjectFlags() & OBJECT_FLAG_NOTARGETBOX))) continue;
            const Rv_AiData* ai = gGetAiData(o);
            if (!ai || ai->targetCount <= 0) {
                const KedoVector3 p = o->GetCollisionWorldPosition();
                // The distance is measured again from the collision position, the point the ageing
                // loop also tests, and not taken from the query.
                if (InRange(p, aimPos, lockRange)) AddObject(o, o, p);
                continue;
            }
            // A unit with listed targets is marked by those parts and not as a whole. Empty slots
            // are skipped.
            for (int t = 0; t < ai->targetCount; ++t) {
                KedoObject* sub = ai->targets[t];
                if (!sub) continue;
                const KedoVector3 p = sub->GetCollisionWorldPosition();
                if (InRange(p, aimPos, lockRange)) AddObject(o, sub, p);
            }
        }
    }

    // The index moves on only when an entry is kept, because erasing shifts the next entry into
    // the current place.
    for (size_t i = 0; i < crossHairs.size();) {
        CrossHair& c = crossHairs[i];
        c.isTarget = false;
        GameObject* owner = c.owner;
        // Repeats the conditions for adding. An entry that fails them, for instance because its
        // unit exploded or is no longer an enemy, goes at once without fading.
        bool drop =
            !owner || !owner->IsLive() || !IsMyEnemy(unit, owner) || Exploded(owner) ||
            (owner != targetRoot && (!showReticle || (owner->GetObjectFlags() & OBJECT_FLAG_NOTARGETBOX)));
        if (!drop) {
            c.position = c.part ? c.part->GetCollisionWorldPosition() : c.position;
            if (InRange(c.position, aimPos, lockRange)) {
                // An entry that returns to range during its fade has a negative timer, which the
                // maximum lifts straight to 0, so it is at full strength again.
                c.timer = std::max(c.timer - dt, 0.0f);
            } else {
                // Cuts off a shrink still in progress so the fade begins at 0. At twice the clock
                // rate it passes -1 after about half a second, and alpha, 1 + timer, has then run
                // out.
                if (c.timer > 0.0f) c.timer = 0.0f;
                c.timer -= 2.0f * dt;
                drop = c.timer < -1.0f;
            }
        }
        if (drop) {
            // The reference c dies with the erase, which is why the owner was copied out
            // beforehand.
            if (owner) owner->Release();
            crossHairs.erase(crossHairs.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (c.timer < 0.0f) {
            c.alpha = 1.0f + c.timer;
            c.scale = 1.0f;
        } else {
            c.alpha = 1.0f - c.timer;
            c.scale = 5.0f * c.timer + 0.5f;
        }
        // Only the exact part aimed at counts, not its siblings. At rest its scale is 0.5 + 0.5 =
        // 1 with full alpha, against 0.5 and 0.3 for other boxes. The null test keeps an entry
        // without a part from matching an absent target.
        if (target && c.part == target) {
            c.scale += 0.5f;
            c.isTarget = true;
        } else {
            c.alpha *= 0.3f;
        }
        ++i;
    }

    if (!showReticle) return;
    KedoObject* interest = controller ? controller->GetInterest() : nullptr;
    reticle.isTarget = false;
    // A change of interest, also to none, restarts the glide; the position is left alone as its
    // starting point.
    if (interest != reticle.part) {
        reticle.part = interest;
        reticle.timer = 0.5f;
    }
    reticle.timer -= dt * reticleBlendRate;
    // The weight of the old value falls from 1 to 0 in half a second at blend rate 1. The timer
    // itself runs on below 0, hence the maximum.
    const float w = 2.0f * std::max(reticle.timer, 0.0f);
    if (interest) {
        // Blends with the last tick's result and not with the start of the glide, so the remaining
        // shares multiply: weights of 0.8 and then 0.6 leave 0.48 of the way.
        reticle.position = interest->GetCollisionWorldPosition() * (1.0f - w) + reticle.position * w;
        reticle.alpha = reticle.alpha * w + (1.0f - w);
        reticle.scale = 64.0f;
    } else {
        // With no interest the reticule rests 300 units ahead along the aim, at half the size and
        // an opacity of 0.3.
        reticle.position = (aimPos + aimDir * 300.0f) * (1.0f - w) + reticle.position * w;
        reticle.alpha = reticle.alpha * w + 0.3f * (1.0f - w);
        reticle.scale = 32.0f;
    }
}

float CrossHairManager::Project(const KedoCamera* camera, const KedoVector3& world, float& sx, float& sy) {
    const KedoVector4 v =
        camera->GetViewMatrix().TransformVector(KedoVector4(world.x, world.y, world.z, 1.0f));
    // Dividing by a depth near zero would blow the result up, and a negative one would mirror it.
    // In front, with centre and half width 320 and scale 1, x = 2 at depth 10 lands at 320 + 320 *
    // 0.2 = 384.
    const float d = v.z > 0.1f ? 1.0f / v.z : 1.0f;
    sx = camera->GetCentreX() + camera->GetHalfWidth() * camera->GetScaleX() * d * v.x;
    sy = camera->GetCentreY() + camera->GetHalfHeight() * camera->GetScaleY() * d * v.y;
    return v.z;
}

void CrossHairManager::DrawHealthBar(const KedoObject* object, float ax, float ay, float u) {
    const StatusData* status = StatusData::Get(object);
    if (!status || !(status->hull > 0.0f) || status->maxHull == 0.0f) return;
    // Hull and shield share one bar: hull 50 of 100 with shield 20 of 40 gives 70 / 140 = 0.5.
    const float r =
        std::clamp((status->hull + status->shield) / (status->maxHull + status->maxShield), 0.0f, 1.0f);
    if (!(r > 0.0f)) return;
    Draw2DUtil::SetColor(255, 255, 255, 255);
    Draw2DUtil::DrawExt(sReticule, ax + 20.0f * u, ay - 29.0f * u, 20.0f * u, 59.0f * u, 89.0f, 0.0f, 20.0f,
                        59.0f);
    // Both formulas give 250 at 0.5, so the colour passes through yellow without a jump: green
    // (20, 250, 20) at full health, close to red near 0.
    if (r > 0.5f)
        Draw2DUtil::SetColor(uint8_t(480.0f - 460.0f * r), 250, 20, 255);
    else
        Draw2DUtil::SetColor(250, uint8_t(460.0f * r + 20.0f), 20, 255);
    // The top edge moves down while the bottom stays at ay + 29 u. For r = 0.25 the bar starts at
    // 42.75 - 28 = 14.75 and is 14.25 high; the texture is cropped by the same amounts, so it is
    // not squeezed.
    Draw2DUtil::DrawExt(sReticule, ax + 20.0f * u, ay + (57.0f * (1.0f - r) - 28.0f) * u, 20.0f * u,
                        57.0f * r * u, 109.0f, 1.0f + 57.0f * (1.0f - r), 20.0f, 57.0f * r);
    Draw2DUtil::SetColor(255, 255, 255, 255);
}

void CrossHairManager::Render(KedoCamera* camera) {
    if (!camera) return;
    // Halves the overlay's scale when several players share a match.
    const float k = MultiplayerManager::IsEnabled() && MultiplayerManager::GetNumPlayers() > 1 ? 0.5f : 1.0f;
    GameObject* followed = ViewManager::GetActiveObject(gCurrentActiveObject);
    if (!followed || !followed->IsLive()) return;
    const KedoRect& pane = camera->GetPane();
    const float left = float(pane.left), right = float(pane.right), top = float(pane.top),
                bottom = float(pane.bottom);

    bool anyLeft = false, anyRight = false;
    const KedoMatrix fw = followed->GetWorldMatrix();
    float ax = fw.right.x, az = fw.right.z;
    const float len = std::sqrt(ax * ax + az * az);
    // The followed unit's right-hand axis, flattened to the ground and normalised, decides below
    // on which side an unseen enemy lies. The length test covers an axis pointing straight up or
    // down.
    if (len > 0.0f) ax /= len, az /= len;
    const float cornerSize = sTarget ? float(sTarget->GetWidth()) : 0.0f;
    for (CrossHair& c : crossHairs) {
        if (!c.part) continue;
        float sx, sy;
        Project(camera, c.position, sx, sy);
        const float s = k * c.scale;
        const float offset = 32.0f * s;
        const uint8_t alpha = Byte(255.0f * c.alpha);
        if (sx < left || sx > right || sy < top || sy > bottom) {
            const float side = ax * (c.position.x - fw.position.x) + az * (c.position.z - fw.position.z);
            (side > 0.0f ? anyRight : anyLeft) = true;
            // Restarting the timer replays the shrinking box when the enemy comes into view. An
            // entry already fading has a negative timer and is left to finish.
            if (c.timer >= 0.0f) c.timer = 0.5f;
            continue;
        }
        // The corner size stops growing at scale 1 while the offset does not, so a new box starts
        // with its corners far apart and draws them together.
        const float size = 64.0f * k * std::min(s, 1.0f);
        // A target that is not the reticule's interest turns grey and gets its own health bar. The
        // interest's bar is drawn with the reticule at the end, so it does not appear twice.
        const bool grey = c.isTarget && c.part != reticle.part;
        if (grey)
            Draw2DUtil::SetColor(200, 200, 200, alpha);
        else
            Draw2DUtil::SetColor(255, 255, 255, alpha);
        // A missing corner texture leaves the box out; the health bar still shows the target.
        if (sTarget) {
            // One corner picture serves all four corners, turned by a quarter each time.
            Draw2DUtil::DrawRotatedExt(sTarget, 0.0f, sx - offset, sy - offset, size, size, 0, 0, cornerSize,
                                       cornerSize);
            Draw2DUtil::DrawRotatedExt(sTarget, 0.5f * kPi, sx + offset, sy - offset, size, size, 0, 0,
                                       cornerSize, cornerSize);
            Draw2DUtil::DrawRotatedExt(sTarget, kPi, sx + offset, sy + offset, size, size, 0, 0, cornerSize,
                                       cornerSize);
            Draw2DUtil::DrawRotatedExt(sTarget, 1.5f * kPi, sx - offset, sy + offset, size, size, 0, 0,
                                       cornerSize, cornerSize);
        }
        if (grey) DrawHealthBar(RootOf(c.part), sx, sy, s);
    }

    // The last box's colour and alpha are still set and would tint the arrows.
    Draw2DUtil::SetColor(255, 255, 255, 255);
    if (sTargetArrow) {
        const float m = 0.5f * (top + bottom);
        const float w = float(sTargetArrow->GetWidth()), h = float(sTargetArrow->GetHeight());
        // One arrow per side, however many enemies are there; the right one is the same picture
        // turned by half a circle.
        if (anyLeft) Draw2DUtil::DrawRotated(sTargetArrow, 0.0f, left + 32.0f, m, w, h);
        if (anyRight) Draw2DUtil::DrawRotated(sTargetArrow, kPi, right - 32.0f, m, w, h);
    }

    if (!showReticle) return;
    float sx, sy;
    Project(camera, reticle.position, sx, sy);
    Draw2DUtil::SetColor(255, 255, 255, Byte(255.0f * reticle.alpha));
    const float h = k * reticle.scale;
    // The texture holds the left half; the flip supplies the right one and must be switched off
    // again, since it applies to later draws too.
    Draw2DUtil::DrawExt(sReticule, sx - h, sy - h, h, 2.0f * h, 0.0f, 0.0f, 64.0f, 128.0f);
    Draw2DUtil::SetXFlip(true);
    Draw2DUtil::DrawExt(sReticule, sx, sy - h, h, 2.0f * h, 0.0f, 0.0f, 64.0f, 128.0f);
    Draw2DUtil::SetXFlip(false);
    if (reticle.part) DrawHealthBar(RootOf(reticle.part), sx, sy, h / 64.0f);
}

// Lays the zoom frame out in 640 by 480 units and stretches it to the pane, so a pane of 1280 by
// 960 has fx = fy = 2. Later pieces cover earlier ones, so the order matters: fills over their
// empty bars, icons over their plate, the compass border over the strip.
void CrossHairManager::RenderZoomInterface(KedoCamera* camera) {
    if (!camera) return;
    GameObject* followed = ViewManager::GetActiveObject(gCurrentActiveObject);
    if (!followed) return;
    const StatusData* status = StatusData::Get(followed);
    if (!status) return;
    const KedoRect& pane = camera->GetPane();
    const float L = float(pane.left), T = float(pane.top);
    const float W = float(pane.right - pane.left), H = float(pane.bottom - pane.top);
    const float R = L + W, B = T + H, Cx = L + 0.5f * W;
    const float fx = W / 640.0f, fy = H / 480.0f;
    const float q = Ratio(status->shield, status->maxShield);
    const float hl = Ratio(status->hull, status->maxHull);
    const float a = Ratio(status->ammo[StatusData::kSpecial], status->maxAmmo[StatusData::kSpecial]);

    struct Piece {
        float x, y, w, h, tx, ty, tw, th;
        bool flipX, flipY;
    };
    // Sets both flips back after each piece, so direct draws in between start unflipped.
    auto draw = [](KedoSurface* surface, const Piece& p) {
        Draw2DUtil::SetXFlip(p.flipX);
        Draw2DUtil::SetYFlip(p.flipY);
        Draw2DUtil::DrawExt(surface, p.x, p.y, p.w, p.h, p.tx, p.ty, p.tw, p.th);
        Draw2DUtil::SetXFlip(false);
        Draw2DUtil::SetYFlip(false);
    };
    // The texture stores one quarter of the frame, mirrored into the other three; the last four
    // entries stretch small patches along the inner edges.
    const Piece frame[] = {
        {L, T, 64 * fx, 240 * fy, 0, 0, 64, 240, false, false},
        {L, T + 240 * fy, 64 * fx, 240 * fy, 0, 0, 64, 240, false, true},
        {R - 64 * fx, T, 64 * fx, 240 * fy, 0, 0, 64, 240, true, false},
        {R - 64 * fx, T + 240 * fy, 64 * fx, 240 * fy, 0, 0, 64, 240, true, true},
        {L + 64 * fx, T, 160 * fx, 80 * fy, 64, 0, 160, 80, false, false},
        {R - 224 * fx, T, 160 * fx, 80 * fy, 64, 0, 160, 80, true, false},
        {L + 64 * fx, B - 80 * fy, 160 * fx, 80 * fy, 64, 0, 160, 80, false, true},
        {R - 224 * fx, B - 80 * fy, 160 * fx, 80 * fy, 64, 0, 160, 80, true, true},
        {L + 192 * fx, T + 80 * fy, 8 * fx, H - 160 * fy, 192, 71, 8, 8, false, false},
        {R - 200 * fx, T + 80 * fy, 8 * fx, H - 160 * fy, 192, 71, 8, 8, true, false},
        {L + 208 * fx, T + 60 * fy, W - 416 * fx, 8 * fy, 203, 60, 4, 8, false, false},
        {L + 208 * fx, B - 67 * fy, W - 416 * fx, 8 * fy, 203, 60, 4, 8, true, false},
    };
    Draw2DUtil::SetColor(255, 255, 255, 255);
    for (const Piece& p : frame) draw(sZoom, p);
    // Fills from the bottom: q = 0.25 covers the lowest 40 of 160 units and reads the lowest 20 of
    // 80 texels, from row 140.
    if (q > 0.0f) {
        Draw2DUtil::SetColor(0, 150, 255, 255);
        draw(sZoom,
             {L, B - 160 * q * fy, 96 * fx, 160 * q * fy, 176, 80 + 80 * (1 - q), 48, 80 * q, false, false});
    }
    if (hl > 0.0f) {
        // Spreads the colour change over hull shares from 0.25 to 0.75: (255, 50, 0) at or below,
        // (165, 150, 0) halfway, (75, 250, 0) at or above.
        const float c = std::clamp(2.0f * hl - 0.5f, 0.0f, 1.0f);
        Draw2DUtil::SetColor(Byte(255.0f - 180.0f * c), Byte(50.0f + 200.0f * c), 0, 255);
        draw(sZoom, {R - 96 * fx, B - 160 * hl * fy, 96 * fx, 160 * hl * fy, 176, 80 + 80 * (1 - hl), 48,
                     80 * hl, true, false});
        Draw2DUtil::SetColor(255, 255, 255, 255);
    }
    draw(sZoom, {Cx - 132 * fx, B - 40 * fy, 96 * fx, 32 * fy, 64, 80, 96, 32, false, false});
    if (a > 0.0f) {
        if (status->IsEnoughAmmo(StatusData::kSpecial, 0.0f, false))
            Draw2DUtil::SetColor(255, 255, 255, 255);
        else
            Draw2DUtil::SetColor(150, 150, 150, 150);
        // The right edge stays at Cx - 36 and the bar grows to the left. For a = 0.25 it starts at
        // Cx - 60, is 24 wide and reads the texture from column 136.
        draw(sZoom, {Cx - (36 + 96 * a) * fx, B - 40 * fy, 96 * a * fx, 32 * fy, 64 + 96 * (1 - a), 112,
                     96 * a, 32, false, false});
        Draw2DUtil::SetColor(255, 255, 255, 255);
    }
    draw(sZoom, {Cx + 36 * fx, B - 40 * fy, 96 * fx, 32 * fy, 64, 80, 96, 32, true, false});

    GameObjectClass* cls = followed->GetClass();
    if (cls && cls->GetSecondaryWeaponType() != 0) {
        char text[16];
        // Cuts fractions, so 0.9 shows as a red 00.
        const int count = int(status->ammo[StatusData::kSecondary]);
        std::snprintf(text, sizeof text, "%02i", count);
        DrawTextUtil::SetFont(FontSys::GetFont("TITLE_B"));
        DrawTextUtil::EnabledShadow(false);
        DrawTextUtil::SetColor(count > 0 ? KedoColor{255, 255, 255, 255} : KedoColor{200, 50, 50, 255});
        DrawTextUtil::Draw(camera, text, Cx + 55 * fx, B - 34 * fy, -1, 1.0f, 1.0f);
        // Font, shadow and colour are shared text settings, so they are put back for the next
        // user.
        DrawTextUtil::SetDefaultFont();
        DrawTextUtil::EnabledShadow(true);
        DrawTextUtil::SetColor({255, 255, 255, 255});
    }
    draw(sZoom, {Cx - 40 * fx, B - 48 * fy, 80 * fx, 48 * fy, 64, 144, 80, 48, false, false});
    if (cls) {
        // Record 0 serves whichever player is drawn, as type, place and size are all passed in.
        BarHandler::Instance(0)->DrawIcon(uint8_t(cls->GetSpecialWeaponType()), Cx - 31 * fx, B - 37 * fy, fx,
                                          fy);
        BarHandler::Instance(0)->DrawIcon(uint8_t(cls->GetSecondaryWeaponType()), Cx + 8 * fx, B - 37 * fy,
                                          fx, fy);
    }
    draw(sZoom, {Cx - 89 * fx, B - 64 * fy, 89 * fx, 22 * fy, 160, 160, 89, 22, false, false});
    draw(sZoom, {Cx, B - 64 * fy, 89 * fx, 22 * fy, 160, 160, 89, 22, true, false});

    const KedoMatrix& view = camera->GetViewMatrix();
    // The inverse of the view matrix is the camera's place in the world, and its front row gives
    // the heading: 0 along +z, a quarter turn along +x.
    const KedoMatrix world = view.Inverse();
    const float theta = std::atan2(world.front.x, world.front.z);
    // The strip's start runs from 0 to 960 over a full turn, with 480 at heading 0 and 720 at a
    // quarter turn. Wrapping lets the 256-wide window run past the texture's edge; it is switched
    // off again for the pieces that follow.
    Draw2DUtil::SetWrap(true);
    Draw2DUtil::SetColor(255, 255, 255, 180);
    Draw2DUtil::DrawExt(sZoomScroll, Cx - 120 * fx, T + 8 * fy, 240 * fx, 40 * fy,
                        480.0f * (kPi + theta) / kPi, 0, 256, 30);
    Draw2DUtil::SetColor(255, 255, 255, 255);
    Draw2DUtil::SetWrap(false);
    draw(sZoom, {Cx - 136 * fx, T + 7 * fy, 136 * fx, 42 * fy, 120, 224, 136, 32, false, false});
    draw(sZoom, {Cx, T + 7 * fy, 136 * fx, 42 * fy, 120, 224, 136, 32, true, false});
}

void CrossHairManager::RenderCallback(KedoCamera* camera) {
    const int p = gCurrentActiveObject;
    // The range check has to precede the array access, because PlayerShown accepts any index
    // outside a match.
    if (p < 0 || p >= kPlayers || !PlayerShown(p)) return;
    CrossHairManager* instance = sInstance[p];
    if (!instance) return;
    // Switching the overlay off hides boxes, arrows and reticule but not the zoom frame, which
    // depends on the zoomed state and on the unit not having the direct-controls flag.
    if (sActive) instance->Render(camera);
    GameObject* followed = ViewManager::GetActiveObject(p);
    if (instance->zoomed && followed && !(followed->GetObjectFlags() & OBJECT_FLAG_DIRECTCONTROLS))
        instance->RenderZoomInterface(camera);
}

/*
 * Draws a unit's status display at the lower left of its pane, and a squad diagram at the upper
 * left after an order. Install ties the textures to loading and to the end of the run, and
 * SetVisible hooks RenderCallback into the views of kViews. The textures are shared, while
 * sRecords keeps the unit, its icons and the order timer per player. Render paints in layers, so
 * the order of its draw calls decides what ends up on top.
 */
#include "game/views/player/hud/BarHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/StatusData.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/FontSys.h"
#include "game/views/GameCamera.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/HudTexture.h"

namespace {

constexpr VIEW_ID kViews[] = {VIEW_MULTIPLAYER, VIEW_FORWARD, VIEW_COCKPIT};

BarHandler sRecords[BarHandler::kPlayers];

uint8_t Byte(float v) {
    // Clamped first, because converting a float outside the range of uint8_t is undefined.
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

float Ratio(float value, float maximum) {
    // A maximum of zero or nearly zero gives 0 instead of a division by it, so a unit without a
    // shield shows no shield bands.
    return maximum > 0.0001f ? value / maximum : 0.0f;
}

// A piece and its mirror image beside it.
void DrawMirrored(KedoSurface* s, float x, float mirrorX, float y, float w, float h, float tx, float ty,
                  float tw, float th) {
    // The texture holds one half of the picture and the flipped draw supplies the other. The flip
    // is shared drawing state, so it is switched off again before returning.
    Draw2DUtil::DrawExt(s, x, y, w, h, tx, ty, tw, th);
    Draw2DUtil::SetXFlip(true);
    Draw2DUtil::DrawExt(s, mirrorX, y, w, h, tx, ty, tw, th);
    Draw2DUtil::SetXFlip(false);
}

} // namespace

BarHandler* BarHandler::Instance(int player) {
    // The record is in static storage and stays owned by this class; a player out of range gets
    // null.
    return player >= 0 && player < kPlayers ? &sRecords[player] : nullptr;
}

void BarHandler::Install() {
    GameFeature::PreLoadAdd(kLoadKey, Create);
    GameFeature::PostRunAdd(kLoadKey, Destroy);
    SetVisible(true);
}

void BarHandler::Create() {
    // Each old surface is released before its pointer is overwritten, so a second Create without a
    // Destroy between them holds on to nothing old.
    HudTexture::Drop(mHUDTexture), mHUDTexture = HudTexture::Load("HUD.tga");
    HudTexture::Drop(mSquadTexture), mSquadTexture = HudTexture::Load("squad.tga");
    HudTexture::Drop(mSquadCommandsTexture), mSquadCommandsTexture = HudTexture::Load("squad_toggle.tga");
    HudTexture::Drop(mMPSquadTexture), mMPSquadTexture = HudTexture::Load("squad_multi.tga");
    HudTexture::Drop(mMPSquadCommandsTexture),
        mMPSquadCommandsTexture = HudTexture::Load("squad_toggle_multi.tga");
}

void BarHandler::Destroy() {
    for (KedoSurface** s :
         {&mHUDTexture, &mSquadTexture, &mSquadCommandsTexture, &mMPSquadTexture, &mMPSquadCommandsTexture})
        HudTexture::Drop(*s);
    for (BarHandler& record : sRecords) record.Reset();
}

void BarHandler::Reset() {
    // The icon reference taken in Render must go first, since the assignment below wipes the
    // pointer to it.
    HudTexture::Drop(unitIcon);
    *this = BarHandler{};
}

void BarHandler::SetVisible(bool visible) {
    // Keeps the hook from being added twice to the same view.
    if (visible == mVisible) return;
    mVisible = visible;
    for (VIEW_ID view : kViews) {
        if (visible)
            GameFeature::RenderAdd(view, kHookKey, RenderCallback);
        else
            GameFeature::RenderDel(view, kHookKey);
    }
}

void BarHandler::DrawIcon(unsigned char icon, float x, float y, float sx, float sy) const {
    if (icon < 1) return;
    // Icon 0 draws nothing, so the picture cells count from 1. They are 24 pixels square, five to
    // a row, from texture row 205 down: icon 7 gives n = 6, column 1 of the second row, at (24,
    // 229).
    const int n = icon - 1;
    Draw2DUtil::DrawExt(mHUDTexture, x, y, 24.0f * sx, 24.0f * sy, float(24 * (n % 5)),
                        float(205 + 24 * (n / 5)), 24.0f, 24.0f);
}

void BarHandler::RenderCallback(KedoCamera* camera) {
    const int p = gCurrentActiveObject;
    if (camera && p >= 0 && p < kPlayers) sRecords[p].Render(camera, p);
}

void BarHandler::Render(KedoCamera* camera, int player) {
    GameObject* object = ViewManager::GetActiveObject(player);
    if (!object) return;
    const GameCamera* gameCamera = GameCamera::Instance(player);
    if (gameCamera && gameCamera->zoomed && !gameCamera->directControls) return;
    const int index = object->GetPlayerIndex();
    if (index < 0 || index >= kPlayers) return;
    // The state belongs to the unit's own player index, which need not equal the slot the unit was
    // looked up by.
    BarHandler& record = sRecords[index];
    // The class is read again only when the sequence number shows a different unit.
    if (record.unit != object->GetSeqNo()) {
        record.unit = object->GetSeqNo();
        GameObjectClass* cls = object->GetClass();
        KedoSurface* icon = cls ? cls->GetUnitIcon() : nullptr;
        // Referenced before the old icon is dropped: when both units share one surface, its count
        // cannot reach zero in between.
        if (icon) icon->AddRef();
        HudTexture::Drop(record.unitIcon);
        record.unitIcon = icon;
        record.secondaryWeaponType = uint8_t(cls ? cls->GetSecondaryWeaponType() : 0);
        record.specialWeaponType = uint8_t(cls ? cls->GetSpecialWeaponType() : 0);
    }
    const StatusData* status = StatusData::Get(object);
    if (!status) return;
    const float hull = Ratio(status->hull, status->maxHull);
    const float shield = Ratio(status->shield, status->maxShield);

    const KedoRect& pane = camera->GetPane();
    const float s = pane.bottom - pane.top < 300 ? 0.63f : 1.0f;
    const float x = float(pane.left) + 25.0f;
    // Measured up from the bottom edge: at full scale with bottom at 600, y = 600 - 168 - 16 =
    // 416, or 422 when gLanguage is 5.
    const float y = float(pane.bottom) - 168.0f * s - 16.0f + (gLanguage == 5 ? 6.0f : 0.0f);

    if (KedoSurface* icon = record.unitIcon) {
        // A dark copy, two units larger on every side, forms the backing and outline.
        Draw2DUtil::SetColor(0, 0, 0, 200);
        DrawMirrored(icon, x - 2 * s, x + 64 * s, y - 2 * s, 66 * s, 132 * s, 0, 0, 64, 128);
        for (int i = 2; i >= 0; --i) {
            // Each band stands for a third of the shield and fades with it. At shield 0.5 the
            // product is 1.5, so band 0 is opaque, band 1 half so, and band 2 clamps to 0 and is
            // skipped.
            const float c = std::clamp(3.0f * shield - float(i), 0.0f, 1.0f);
            if (!(c > 0.0f)) continue;
            Draw2DUtil::SetColor(255, 255, 255, uint8_t(255.0f * c));
            DrawMirrored(icon, x + 2, x + 64 * s, y, 62 * s, 128 * s, float(65 + 32 * (i % 2)),
                         float(64 * (i / 2)), 31, 64);
        }
        const float lost = 1.0f - hull;
        if (hull < 1.0f) {
            const float t = KedoTime::GetTime();
            // Brightness of the red, lost part. Up to a loss of about 0.4 it stays at 1, as 1.5 -
            // 0.4 * 1.2 = 1.02; beyond that it pulses, and with the whole hull lost it dips to
            // 0.3.
            const float c = std::clamp(1.5f - lost * (0.6f + 0.6f * std::sin(8.0f * t)), 0.0f, 1.0f);
            Draw2DUtil::SetColor(uint8_t(150.0f * c), uint8_t(30.0f * c), uint8_t(30.0f * c), 255);
            DrawMirrored(icon, x, x + 64 * s, y, 64 * s, 128 * lost * s, 0, 0, 64, 128 * lost);
        }
        if (hull > 0.0f) {
            Draw2DUtil::SetColor(30, 150, 30, 255);
            // Texture and screen start at the same row, so the icon is cut and not squeezed. At
            // hull 0.75 the upper 32 of 128 rows are red and the other 96 green.
            DrawMirrored(icon, x, x + 64 * s, y + 128 * lost * s, 64 * s, 128 * hull * s, 0, 128 * lost, 64,
                         128 * hull);
        }
        if (hull > 0.0f && hull < 1.0f) {
            Draw2DUtil::SetGlow();
            Draw2DUtil::UseCornerColors(true);
            Draw2DUtil::SetCornerColor(0, 150, 150, 50, 0);
            Draw2DUtil::SetCornerColor(1, 150, 150, 50, 0);
            Draw2DUtil::SetCornerColor(2, 150, 150, 50, 255);
            Draw2DUtil::SetCornerColor(3, 150, 150, 50, 255);
            // The glow ends one row past the edge between red and green and is at most 40 rows
            // high. With half the hull lost, e = 65 and g = 40, so it covers rows 25 to 65; nearer
            // the top it is shortened to start at row 0.
            const float e = std::min(128.0f * lost + 1.0f, 128.0f);
            const float g = std::min(e, 40.0f);
            DrawMirrored(icon, x, x + 64 * s, y + (e - g) * s, 64 * s, g * s, 0, e - g, 64, g);
            // Glow and corner colours are shared drawing state and would otherwise spill into the
            // panel below.
            Draw2DUtil::SetNormal();
            Draw2DUtil::UseCornerColors(false);
        }
    }

    Draw2DUtil::SetColor(255, 255, 255, 255);
    Draw2DUtil::DrawExt(mHUDTexture, x + 51 * s, y + 123 * s, 94 * s, 35 * s, 0, 169, 94, 35);
    if (status->maxAmmo[StatusData::kSecondary] > 0.0f) {
        // The fraction is dropped, so 0.9 left reads 00 and turns red.
        const int count = int(status->ammo[StatusData::kSecondary]);
        char text[16];
        std::snprintf(text, sizeof text, "%02i", count);
        DrawTextUtil::SetFont(FontSys::GetFont("TITLE_B"));
        DrawTextUtil::EnabledShadow(false);
        DrawTextUtil::SetColor(count > 0 ? KedoColor{255, 255, 255, 255} : KedoColor{200, 50, 50, 255});
        DrawTextUtil::Draw(camera, text, x + 106 * s, y + 132 * s, -1, 1.0f, s);
        // Font, shadow and text colour are put back for whoever draws text next.
        DrawTextUtil::SetDefaultFont();
        DrawTextUtil::EnabledShadow(true);
        DrawTextUtil::SetColor({255, 255, 255, 255});
    }

    Draw2DUtil::SetColor(255, 255, 255, 255);
    Draw2DUtil::DrawExt(mHUDTexture, x - 12 * s, y - 10 * s, 64 * s, 168 * s, 0, 0, 64, 168);
    const float special = status->ammo[StatusData::kSpecial],
                maxSpecial = status->maxAmmo[StatusData::kSpecial];
    if (special > 0.0f && maxSpecial > 0.0f) {
        // The gauge fills from the bottom, over the frame just drawn: r = 0.25 paints the lower 42
        // of 168 rows, starting at row 126.
        const float r = special / maxSpecial;
        const bool bright = status->IsEnoughAmmo(StatusData::kSpecial, 0.0f, false);
        if (bright)
            Draw2DUtil::SetColor(255, 255, 255, 255);
        else
            Draw2DUtil::SetColor(200, 200, 200, 150);
        Draw2DUtil::DrawExt(mHUDTexture, x - 12 * s, y + (168 * (1 - r) - 10) * s, 64 * s, 168 * r * s, 64,
                            168 * (1 - r), 64, 168 * r);
        if (r < 1.0f) {
            // A fading band tops the fill, a fifth of the height or whatever room is left: r = 0.9
            // leaves 0.1. It repeats the fill's grey and alpha so that the two join.
            const float g = std::min(1.0f - r, 0.2f);
            const uint8_t grey = bright ? 255 : 200, alpha = bright ? 255 : 150;
            Draw2DUtil::UseCornerColors(true);
            Draw2DUtil::SetCornerColor(0, grey, grey, grey, 0);
            Draw2DUtil::SetCornerColor(1, grey, grey, grey, 0);
            Draw2DUtil::SetCornerColor(2, grey, grey, grey, alpha);
            Draw2DUtil::SetCornerColor(3, grey, grey, grey, alpha);
            Draw2DUtil::DrawExt(mHUDTexture, x - 12 * s, y + (168 * (1 - r - g) - 10) * s, 64 * s,
                                168 * g * s, 64, 168 * (1 - r - g), 64, 168 * g);
            Draw2DUtil::UseCornerColors(false);
        }
    }

    Draw2DUtil::SetColor(255, 255, 255, 255);
    // Drawn after the gauge so that the weapon icons stay on top of it.
    record.DrawIcon(record.specialWeaponType, x + 35 * s, y + 128 * s, s, s);
    record.DrawIcon(record.secondaryWeaponType, x + 73 * s, y + 128 * s, s, s);

    if (record.squadOrder >= 0) {
        record.highlightTimer -= KedoTime::GetStep();
        if (record.highlightTimer >= 0.0f) {
            // Until fadeout is set the timer is held at 0.5, which keeps the diagram at about half
            // opacity. Once set, the timer runs on below zero and drawing stops.
            if (record.highlightTimer < 0.5f && !record.fadeout) record.highlightTimer = 0.5f;
            const bool mp = MultiplayerManager::IsEnabled();
            const float k = gLanguage == 5 ? (mp ? 0.95f : 1.0f) : 0.75f;
            const float shift = gLanguage == 5 ? 30.0f : 0.0f;
            const float px = float(pane.left) - 10.0f - shift, py = float(pane.top) - 25.0f - shift;
            const float timer = record.highlightTimer;
            Draw2DUtil::SetColor(255, 255, 255, timer > 1.0f ? 255 : Byte(255.0f * timer));
            KedoSurface* diagram = mp ? mMPSquadTexture : mSquadTexture;
            KedoSurface* highlights = mp ? mMPSquadCommandsTexture : mSquadCommandsTexture;
            Draw2DUtil::DrawExt(diagram, px, py, 256 * k, 256 * k, 0, 0, 256, 256);
            // Each order lights its own part of the 256-unit square: 0 the top 100 rows, 2 the
            // bottom 100, and 1 and 3 the right and left halves of the 56 rows between. Offsets
            // match those of the diagram, so the highlight lands on it; other values show the
            // plain diagram.
            switch (record.squadOrder) {
            case 0:
                Draw2DUtil::DrawExt(highlights, px, py, 256 * k, 100 * k, 0, 0, 256, 100);
                break;
            case 1:
                Draw2DUtil::DrawExt(highlights, px + 128 * k, py + 100 * k, 128 * k, 56 * k, 128, 100, 128,
                                    56);
                break;
            case 2:
                Draw2DUtil::DrawExt(highlights, px, py + 156 * k, 256 * k, 100 * k, 0, 156, 256, 100);
                break;
            case 3:
                Draw2DUtil::DrawExt(highlights, px, py + 100 * k, 128 * k, 56 * k, 0, 100, 128, 56);
                break;
            default:
                break;
            }
        }
    }
    // The early returns above come before any drawing, so they have no state to restore.
    Draw2DUtil::SetNormal();
}

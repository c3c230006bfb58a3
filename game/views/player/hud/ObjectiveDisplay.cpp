/*
 * Registers itself for start-up, mission load, drawing and mission end, then keeps two static
 * lists that game code fills between load and end: objective rows and world markers. The rows are
 * widgets shared with the pause screen, so their ownership and layout are tied to that screen. A
 * draw call first refreshes the markers from the objects they follow and draws them, then picks
 * one for the pointer arrow, then steps and draws the centre message and the subtitle. Timers
 * advance inside the drawing calls, so they stand still while nothing is drawn. Start-up has to
 * come before the texts can show, and mission load before sounds, textures and the arrow mesh
 * exist.
 */
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/GameWorlds.h"
#include "game/environment/sky/Sky.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/shell/EFFECT_Fadein.h"
#include "game/shell/EFFECT_Fadeout.h"
#include "game/shell/IFImage.h"
#include "game/shell/IFSPauseStat.h"
#include "game/shell/IFText.h"
#include "game/shell/ShellState.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/HudTexture.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr VIEW_ID kViews[] = {VIEW_COCKPIT, VIEW_FORWARD, VIEW_MULTIPLAYER};
constexpr KedoColorValue kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// PlayInit comes before the sample is asked for. A null sound or a null sample ends in silence,
// not an error.
void PlayOnce(Sound* sound) {
    if (!sound) return;
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample())
        sample->Play2D(sound, sound->GetVolume(), sound->GetPitch(), 0.0f);
}

// Reads the colour back and replaces only r, g and b, so the widget keeps its own alpha. Either
// widget may be null.
void Tint(ObjectiveDisplay::ObjectiveText& o, float r, float g, float b) {
    for (IFObject* w : {static_cast<IFObject*>(o.text), static_cast<IFObject*>(o.bullet)}) {
        if (!w) continue;
        KedoColorValue c = w->GetColor();
        c.r = r, c.g = g, c.b = b;
        w->SetColor(c);
    }
}

void Place(IFObject* widget, float x, float y) {
    widget->x = widget->initX = x;
    widget->y = widget->initY = y;
}

// References are counted on the root, not on the object a marker names. AddRef in Objectify and
// Release in DropMarker both go through here so that they balance.
KedoObject* RootOf(KedoObject* object) {
    return object ? static_cast<KedoObject*>(object->GetRoot()) : nullptr;
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// The render states and texture stage of the pointer arrow: no fog, no depth, no specular; the
// texel times the diffuse colour.
KedoRenderState sArrowStates[] = {{38, 0}, {17, 0}, {7, 0}, {3, 0}, {18, 0}, {0, 0}};
KedoSurfaceStage sArrowStages[] = {{16, 2}, {17, 2}, {24, 0}, {11, 0}, {2, 2}, {3, 0},
                                   {1, 4},  {5, 2},  {6, 0},  {4, 4},  {0, 0}};

} // namespace

// ---- lifecycle --------------------------------------------------------------------------------

void ObjectiveDisplay::Install() {
    GameFeature::InitAdd(kHookKey, Init);
    GameFeature::CleanupAdd(kHookKey, Done);
    GameFeature::PreLoadAdd(kHookKey, PreLoad);
    GameFeature::PostRunAdd(kHookKey, PostRun);
    // One callback serves the three views under the same key; the camera passed in tells Render
    // which pane it draws to.
    for (VIEW_ID view : kViews) GameFeature::RenderAdd(view, kHookKey, Render);
}

// The widgets are made only when missing, so a second call reuses them and just resets their
// alpha.
void ObjectiveDisplay::Init() {
    if (!mObjText) {
        mObjText = new IFText;
        mObjText->IFObject::Init("OBJTEXT", true, 320.0f, 96.0f, 384.0f, -1.0f);
        mObjText->Init("TITLE_B", kWhite, 1, 0, "");
    }
    mObjText->SetAlpha(0.0f);
    if (!mSubText) {
        mSubText = new IFText;
        mSubText->IFObject::Init("SUBTEXT", true, 320.0f, 20.0f, 320.0f, -1.0f);
        mSubText->Init("DEFAULT", kWhite, 1, 0, "");
    }
    mSubText->SetAlpha(1.0f);
}

// The pointers are nulled after the delete because Init takes a non-null pointer for a live
// widget, and the text methods test for null before they draw.
void ObjectiveDisplay::Done() {
    delete mObjText;
    delete mSubText;
    mObjText = mSubText = nullptr;
}

void ObjectiveDisplay::PreLoad() {
    // A slot gives up its old texture before it is filled again, so two loads in a row do not pile
    // up references.
    HudTexture::Drop(sCorner[0]), sCorner[0] = HudTexture::Load("objectiveCorner.tga");
    HudTexture::Drop(sCorner[1]), sCorner[1] = HudTexture::Load("objectiveCornerRed.tga");
    HudTexture::Drop(sArrow[0]), sArrow[0] = HudTexture::Load("objectiveArrow.tga");
    HudTexture::Drop(sArrow[1]), sArrow[1] = HudTexture::Load("objectiveArrowRed.tga");
    if (mArrowMesh) mArrowMesh->Release();
    mArrowMesh =
        gameVisWorld ? gameVisWorld->UseMeshItem("objective_arrow_1.msh", nullptr, 1.0f, false) : nullptr;
    // A mesh file that is missing still gives an entity, with no parts: the pointer arrow is left out.
    if (mArrowMesh && !mArrowMesh->GetChild()) {
        mArrowMesh->Release();
        mArrowMesh = nullptr;
    }
    if (mArrowMesh) {
        for (KedoObject* child = mArrowMesh->GetChild(); child; child = child->GetSibling()) {
            KedoGeometry* geometry = child->GetGeometry();
            KedoSegmentList* segments = geometry ? geometry->GetSegments() : nullptr;
            if (!segments) continue;
            for (auto* node = segments->GetFirst(); node; node = node->GetNext()) {
                KedoSegment* segment = node->GetValue();
                KedoMaterial* current = segment->GetMaterial();
                // The surface is read from the old material before AttachMaterial replaces it, so
                // the mesh keeps its own texture under the new render states.
                KedoMaterial* m = CreateArrowMaterial(current ? current->GetSurface(0) : nullptr);
                if (!m) continue;
                segment->AttachMaterial(m);
                // Gives up the local reference from CreateMaterial once the segment has the
                // material.
                m->Release();
            }
        }
    }
    if (mNewObjectiveSound) mNewObjectiveSound->Release();
    mNewObjectiveSound = SoundEngine::GetSound("Ifc_ObjectiveUpdate", false, true);
    mTextTimer = mTextDisplayTime = 0.0f;
    // A loop time of -1 means idle: RenderText acts on a positive value or on exactly 0, so a
    // negative one leaves the message alone.
    mTextLoopTime = -1.0f;
    mSubTextTimer = mSubTextDisplayTime = 0.0f;
    mSubTextLoopTime = -1.0f;
    IFSPauseStat::GetTextBoundaries(kObjTextY, kObjTextW, kBonusTextY, kBonusTextW);
    // kObjTextY and kBonusTextY are the tops of the two columns; mObjTextY and mBonusTextY are
    // running cursors that say where the next row goes.
    mObjTextY = kObjTextY;
    mBonusTextY = kBonusTextY;
}

void ObjectiveDisplay::PostRun() {
    // The widgets belong to the pause screen's objective group, which goes with the screen.
    for (ObjectiveText* o : mTextList) {
        // With both pointers null, the deletes in the ObjectiveText destructor do nothing, so the
        // group's widgets are not freed twice.
        o->text = nullptr;
        o->bullet = nullptr;
        delete o;
    }
    mTextList.clear();
    IFSPauseStat::DisposeObjectives();
    mObjTextY = kObjTextY;
    mBonusTextY = kBonusTextY;
    while (!mMarkerList.empty()) DropMarker(0);
    if (mNewObjectiveSound) mNewObjectiveSound->Release();
    mNewObjectiveSound = nullptr;
    // Walks the addresses of the slots, so Drop is given the static slot itself and not a copy of
    // the pointer.
    for (KedoSurface** s : {&sCorner[0], &sCorner[1], &sArrow[0], &sArrow[1]}) HudTexture::Drop(*s);
    if (mArrowMesh) mArrowMesh->Release();
    mArrowMesh = nullptr;
}

// Gives null without a video device or when creation fails. Otherwise the caller holds a reference
// and must release it, as PreLoad does after attaching the material.
KedoMaterial* ObjectiveDisplay::CreateArrowMaterial(KedoSurface* surface) {
    if (!KedoCamera::mVideo) return nullptr;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    KedoMaterial* m = KedoCamera::mVideo->CreateMaterial(desc);
    if (!m) return nullptr;
    m->AttachRenderStates(sArrowStates);
    m->AttachSurfaceStages(sArrowStages, 0);
    m->AttachSurface(surface, 0);
    return m;
}

// ---- objectives -------------------------------------------------------------------------------

ObjectiveDisplay::ObjectiveText::ObjectiveText(const char* key, bool isBonus) : bonus(isBonus) {
    id = sNextObjectiveTextId++;
    // A reference to the cursor of the right column, so the addition further down moves the start
    // of the next row as well.
    float& y = bonus ? mBonusTextY : mObjTextY;
    const float w = bonus ? kBonusTextW : kObjTextW;
    char name[IFObject::kNameChars];
    text = new IFText;
    std::snprintf(name, sizeof name, "OBJTEXT%02d", id);
    text->IFObject::Init(name, true, 50.0f, y, w, -1.0f);
    text->Init("LARGE", kWhite, 0, 0, key);
    bullet = new IFImage;
    std::snprintf(name, sizeof name, "BULLET%02d", id);
    bullet->IFObject::Init(name, true, 40.0f, y + 9.0f, 6.0f, 6.0f);
    bullet->Init("volume_dot.tga", kWhite, 0.0f, 0.0f, -1.0f, -1.0f);
    // The height is read after the text has been set up. With the cursor at 107 and a row 20 high,
    // the next row starts at 127, before the language adjustment below.
    y += text->height;
    if (gLanguage == 5) y -= bonus ? 5.0f : 6.0f;
    IFGroup* group = IFSPauseStat::GetObjectiveGroup();
    // From here the group and this object both point at the widgets. Whoever deletes them must
    // first take them out of the group, or leave them to it by nulling the pointers here.
    group->Add(text);
    group->Add(bullet);
}

ObjectiveDisplay::ObjectiveText::~ObjectiveText() {
    delete text;
    delete bullet;
}

int ObjectiveDisplay::AddObjective(const char* key, bool bonus) {
    auto* o = new ObjectiveText(key, bonus);
    mTextList.push_back(o);
    // Bonus objectives are added silently. The timer, run down in Render, spaces the sound by a
    // second, so three objectives added in one frame are announced once.
    if (!bonus && mNewObjectiveSound && mNewObjectiveSoundTimer <= 0.0f) {
        PlayOnce(mNewObjectiveSound);
        mNewObjectiveSoundTimer = 1.0f;
    }
    return o->id;
}

ObjectiveDisplay::ObjectiveText* ObjectiveDisplay::Find(int id) {
    for (ObjectiveText* o : mTextList)
        if (o->id == id) return o;
    return nullptr;
}

bool ObjectiveDisplay::ObjectiveComplete(int id) {
    ObjectiveText* o = Find(id);
    if (!o) return false;
    // The completed and failed flags are separate; neither call clears the other's flag, and the
    // later call decides the tint.
    o->completed = true;
    Tint(*o, 0.4f, 1.0f, 0.4f);
    return true;
}

bool ObjectiveDisplay::ObjectiveFailed(int id) {
    ObjectiveText* o = Find(id);
    if (!o) return false;
    o->failed = true;
    Tint(*o, 1.0f, 0.4f, 0.4f);
    return true;
}

void ObjectiveDisplay::FailAllRegularObjectives() {
    for (ObjectiveText* o : mTextList) {
        // Completed objectives keep their state and green tint when the rest are failed.
        if (o->bonus || o->completed) continue;
        o->failed = true;
        Tint(*o, 1.0f, 0.4f, 0.4f);
    }
}

bool ObjectiveDisplay::RemoveObjective(int id) {
    auto it =
        std::find_if(mTextList.begin(), mTextList.end(), [id](ObjectiveText* o) { return o->id == id; });
    if (it == mTextList.end()) return false;
    ObjectiveText* o = *it;
    // Both widgets leave the pause screen before the delete below frees them; otherwise the screen
    // would be left with dangling pointers.
    IFSPauseStat::RemoveObject(o->text);
    IFSPauseStat::RemoveObject(o->bullet);
    delete o;
    mTextList.erase(it);
    // Lays out both columns again from the top in list order. With a top of 107 and three regular
    // rows 20 high, removing the middle one leaves rows at 107 and 127 and the cursor at 147.
    mObjTextY = kObjTextY;
    mBonusTextY = kBonusTextY;
    for (ObjectiveText* other : mTextList) {
        float& y = other->bonus ? mBonusTextY : mObjTextY;
        Place(other->text, other->text->x, y);
        Place(other->bullet, other->bullet->x, y + 9.0f);
        y += other->text->height;
    }
    return true;
}

unsigned char ObjectiveDisplay::GetBonusObjectivesStatus() {
    unsigned char status = 0;
    int k = 0;
    for (const ObjectiveText* o : mTextList) {
        if (!o->bonus) continue;
        // Unfinished bonus objectives still use up a bit: complete, open, complete gives binary
        // 101, or 5. Removing one moves the later ones down a bit.
        if (k < 8 && o->completed) status = static_cast<unsigned char>(status | (1u << k));
        ++k;
    }
    return status;
}

// ---- texts ------------------------------------------------------------------------------------

void ObjectiveDisplay::DisplayText(const char* key, float displayTime, float loopTime, bool subtitle) {
    // Negative loop times become 0 because -1 is the idle value. Stored as it is, it would keep
    // RenderText from ever fading the message out.
    const float loop = loopTime > 0.0f ? loopTime : 0.0f;
    if (subtitle) {
        mSubTextDisplayTime = mSubTextTimer = displayTime;
        mSubTextLoopTime = loop;
        if (!mSubText) return;
        mSubText->SetText(key, 1.15f);
        // Must follow SetText, since the new height sets the position. The bottom edge stays 16
        // above the foot of a 480-high layout: a text 40 high gets y = 424.
        mSubText->y = mSubText->initY = 480.0f - mSubText->height - 16.0f;
        mSubText->SetAlpha(0.0f);
        mSubText->AddEffect(new EFFECT_Fadein, nullptr);
        return;
    }
    mTextDisplayTime = mTextTimer = displayTime;
    mTextLoopTime = loop;
    if (!mObjText) return;
    mObjText->SetText(key, 1.0f);
    mObjText->AddEffect(new EFFECT_Fadein, nullptr);
}

// Only sets up the end of the centre message: the next RenderText finds the timer run out and the
// loop time 0, and starts the fade-out. An idle message stays at -1, so no second fade is added.
void ObjectiveDisplay::RemoveText() {
    mTextTimer = -1.0f;
    if (mTextLoopTime > 0.0f) mTextLoopTime = 0.0f;
}

// Cuts the line at once, without a fade, and goes straight to the idle state.
void ObjectiveDisplay::ClearSubtitles() {
    if (mSubText) mSubText->SetAlpha(0.0f);
    mSubTextTimer = mSubTextDisplayTime = 0.0f;
    mSubTextLoopTime = -1.0f;
}

void ObjectiveDisplay::RenderText(KedoCamera* camera) {
    const float step = KedoTime::GetStep();
    mTextTimer -= step;
    if (mObjText) {
        mObjText->Update(step, KedoTime::GetTime());
        // Read after Update, so a change of alpha made there already shows in this frame.
        const float a = mObjText->GetAlpha();
        if (a > 0.0001f) {
            KedoColor fog{0, 0, 0, 0};
            GetTerrainFogColor(fog);
            Draw2DUtil::SetColor(uint8_t(fog.r * 0.25f), uint8_t(fog.g * 0.25f), uint8_t(fog.b * 0.25f),
                                 uint8_t(128.0f * a));
            const float w = mObjText->width, h = mObjText->height, f = std::clamp(a, 0.0f, 1.0f);
            // The backing box opens from the middle line of the text as the alpha rises. For y =
            // 96, height 40 and alpha 0.5 it spans 106 to 126; at alpha 1 it covers the full
            // height. The x of the widget is its centre, its y the top.
            Draw2DUtil::DrawExtended(Draw2DUtil::GetMaterial(), mObjText->x - 0.5f * w,
                                     mObjText->y + 0.5f * h - 0.5f * f * h, mObjText->x + 0.5f * w,
                                     mObjText->y + 0.5f * h + 0.5f * f * h, 0.0f, 0.0f, 0.0f, 0.0f);
            IFObject::sRenderCamera = camera;
            mObjText->Render();
        }
    }
    if (mTextTimer <= 0.0f) {
        // With a display time of 5 and a loop time of 3, the timer runs from 5 to just below -3
        // and is then set back to 5. The alpha is not touched, so the message stays up all the
        // while.
        if (mTextLoopTime > 0.0f) {
            if (-mTextTimer > mTextLoopTime) mTextTimer = mTextDisplayTime;
        } else if (mTextLoopTime == 0.0f) {
            if (mObjText) mObjText->AddEffect(new EFFECT_Fadeout, nullptr);
            // Going idle here makes the fade-out start once; at 0 a new effect would be added on
            // each later call.
            mTextLoopTime = -1.0f;
        }
    }
}

void ObjectiveDisplay::RenderSubtitles(KedoCamera* camera) {
    const float step = KedoTime::GetStep();
    mSubTextTimer -= step;
    if (mSubText) {
        mSubText->Update(step, KedoTime::GetTime());
        // Only the drawing depends on the setting. The timer and the effects run on regardless, so
        // subtitles switched on halfway through a line show it for the time it has left.
        if (mSubtitlesEnabled) {
            IFObject::sRenderCamera = camera;
            mSubText->Render();
        }
    }
    if (mSubTextTimer <= 0.0f) {
        if (mSubTextLoopTime > 0.0f) {
            if (-mSubTextTimer > mSubTextLoopTime) mSubTextTimer = mSubTextDisplayTime;
        } else if (mSubTextLoopTime == 0.0f) {
            if (mSubText) mSubText->SetAlpha(0.0f);
            mSubTextLoopTime = -1.0f;
        }
    }
}

void ObjectiveDisplay::Render(KedoCamera* camera) {
    // Leaves before any timer is stepped, so messages and the sound delay are held during attract
    // mode.
    if (gShellSettings.mAttractMode) return;
    mNewObjectiveSoundTimer -= KedoTime::GetStep();
    if (camera) {
        // MarkerPass has to run before RenderArrow: it drops markers whose object is dead and
        // updates the positions the arrow aims at.
        MarkerPass(camera, gCurrentActiveObject);
        RenderArrow(camera);
    }
    RenderText(camera);
    RenderSubtitles(camera);
}

// ---- markers ----------------------------------------------------------------------------------

void ObjectiveDisplay::Objectify(const KedoVector3& position, const char* key, float minDistance,
                                 bool showArrow, bool showOnScreen, float radius, int team) {
    auto* m = new ObjectiveMarker;
    m->position = position;
    m->radius = radius;
    m->minDistance = minDistance;
    // A null key is looked up as an empty one. The label is only pointed to, and DropMarker does
    // not free it.
    VarSys::GetLocalizedString(key ? key : "", m->label, m->labelLength);
    m->showArrow = showArrow;
    m->showOnScreen = showOnScreen;
    m->team = team;
    m->hasTeam = team != -2;
    mMarkerList.push_back(m);
}

void ObjectiveDisplay::Objectify(KedoObject* object, const char* key, float minDistance, bool showArrow,
                                 bool showOnScreen, int team) {
    if (!object) return;
    // Adds a plain position marker first and then completes it through back(), which is the marker
    // just pushed. Marking the same object twice gives two markers, each with its own reference.
    Objectify(KedoVector3(0.0f, 0.0f, 0.0f), key, minDistance, showArrow, showOnScreen, 0.0f, team);
    ObjectiveMarker* m = mMarkerList.back();
    m->object = object;
    RootOf(object)->AddRef();
    // A marker on an object that is not alive keeps position and radius 0 until the next pass
    // drops it.
    if (object->IsLive()) {
        m->radius = object->GetDimensions().w;
        m->position = object->GetWorldPosition();
    }
}

void ObjectiveDisplay::DropMarker(size_t index) {
    ObjectiveMarker* m = mMarkerList[index];
    // Released while the marker still names the object. The erase then moves later markers down by
    // one, which loops that drop by index must allow for.
    if (m->object) RootOf(m->object)->Release();
    delete m;
    mMarkerList.erase(mMarkerList.begin() + std::ptrdiff_t(index));
}

bool ObjectiveDisplay::RemoveObjecify(const KedoVector3& position) {
    for (size_t i = 0; i < mMarkerList.size(); ++i) {
        const ObjectiveMarker* m = mMarkerList[i];
        const KedoVector3 d = m->position - position;
        // The limit is on the squared distance, so about 0.03 units apart still matches and 0.04
        // (0.0016 squared) does not. Markers tied to an object are passed over even when they
        // stand on the spot.
        if (!m->object && DotProduct(d, d) < 0.001f) {
            DropMarker(i);
            return true;
        }
    }
    return false;
}

bool ObjectiveDisplay::RemoveObjecify(KedoObject* object) {
    if (!object) return false;
    for (size_t i = 0; i < mMarkerList.size(); ++i) {
        // Compares with the object the marker was made for, not its root, and removes just the
        // first match.
        if (mMarkerList[i]->object == object) {
            DropMarker(i);
            return true;
        }
    }
    return false;
}

bool ObjectiveDisplay::SetTeam(const KedoVector3& position, int team) {
    for (ObjectiveMarker* m : mMarkerList) {
        const KedoVector3 d = m->position - position;
        if (!m->object && DotProduct(d, d) < 0.001f) {
            m->team = team;
            return true;
        }
    }
    return false;
}

void ObjectiveDisplay::EnumObjectify(void (*fn)(KedoObject* object, const KedoVector3& position,
                                                float radius)) {
    if (!fn) return;
    // The callback gets a null object for position markers. It must not add or remove markers,
    // since that would invalidate the iteration over the vector.
    for (const ObjectiveMarker* m : mMarkerList) fn(m->object, m->position, m->radius);
}

// Multiplayer data takes precedence over the player object. On false, team is left as the caller
// set it and must not be relied on.
bool ObjectiveDisplay::PlayerTeam(int player, int& team) {
    if (MultiplayerManager::IsEnabled()) {
        team = MultiplayerManager::GetPlayerTeam(player);
        return true;
    }
    const GameObject* object = gameSimWorld ? gameSimWorld->GetPlayer(player) : nullptr;
    if (!object) return false;
    team = object->GetTeam();
    return true;
}

bool ObjectiveDisplay::Shown(const ObjectiveMarker& m, bool hasPlayerTeam, int playerTeam) {
    // Without a player object to compare with, the marker shows.
    if (!m.hasTeam || !hasPlayerTeam) return true;
    // A marker of team 2 shows to a player of team 1 but not to one of team 2. One that has a team
    // of 0 or less is hidden from players whose team is known.
    return m.team > 0 && m.team != playerTeam;
}

void ObjectiveDisplay::MarkerPass(KedoCamera* camera, int player) {
    mUpdateTime += KedoTime::GetStep();
    int team = 0;
    const bool hasTeam = PlayerTeam(player, team);
    const KedoRect& pane = camera->GetPane();
    const float left = float(pane.left), top = float(pane.top);
    // The sign of the half height is turned because the pane test below takes top + 2 * H as the
    // bottom edge.
    const float W = camera->GetHalfWidth(), H = -camera->GetHalfHeight();
    const float ox = camera->GetCentreX(), oy = camera->GetCentreY();
    const float px = camera->GetScaleX(), py = camera->GetScaleY();
    const KedoVector3 eye = camera->GetWorldPosition();
    int leftCount = 0, rightCount = 0;
    bool leftEnemy = false, rightEnemy = false;

    // The index is not advanced in the loop header: after a drop the next marker already sits at
    // i.
    for (size_t i = 0; i < mMarkerList.size();) {
        ObjectiveMarker& m = *mMarkerList[i];
        if (m.object) {
            if (!m.object->IsLive()) {
                DropMarker(i);
                continue;
            }
            // Refreshed before the visibility tests, so a marker that only feeds the pointer arrow
            // also follows its object.
            m.radius = m.object->GetDimensions().w;
            m.position = m.object->GetWorldPosition();
        }
        ++i;
        const bool shown = Shown(m, hasTeam, team);
        const GameObject* root = m.object ? KedoCast<GameObject>(RootOf(m.object)) : nullptr;
        // Only a marker on an object can count as hostile, and only when its root is a GameObject
        // and the viewer's team is known.
        const bool enemy = hasTeam && root && GetAffiliation(team, root->GetTeam()) == 2;
        if (!m.showOnScreen || !shown) continue;
        const float d = Length(m.position - eye);
        // Runs from 0 at minDistance to 1 at 50 units beyond it. In this pass it only decides
        // whether the marker is drawn: with a minDistance of 100, one at 100 or nearer is skipped.
        const float fade = std::clamp(0.02f * (d - m.minDistance), 0.0f, 1.0f);
        if (fade <= 0.0f) continue;
        const KedoVector4 v = camera->GetViewMatrix().TransformVector(
            KedoVector4(m.position.x, m.position.y, m.position.z, 1.0f));
        // Dividing by a negative depth would mirror the point to the other side of the screen, and
        // one near 0 would blow it up. For points behind the camera or very close, k stays 1 and
        // sx keeps the side of v.x.
        const float k = v.z > 0.1f ? 1.0f / v.z : 1.0f;
        const float sx = ox + W * px * v.x * k;
        // Subtracted because screen y grows downwards while view y grows upwards.
        const float sy = oy - H * py * v.y * k;
        const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float r = vl > 0.0f ? m.radius / vl : 0.0f;
        // The projected size plus a margin. With W * px = 320, a radius of 5 at distance 100 gives
        // 16 + 16 = 32, and the ring radius below becomes 0.6 * 32 + 5 = 24.2. The clamp keeps far
        // markers readable and near ones from filling the pane.
        const float ex = W * px * r + 16.0f, ey = H * py * r + 16.0f;
        if (sx > left + 2.0f * W || sx < left || sy < top || sy > top + 2.0f * H) {
            if (sx > left)
                ++rightCount, rightEnemy = rightEnemy || enemy;
            else
                ++leftCount, leftEnemy = leftEnemy || enemy;
            // Off-pane markers get no corners or label; they only add to the edge arrows drawn
            // after the loop, where one hostile marker is enough to change the texture.
            continue;
        }
        const float rx = std::clamp(0.6f * ex + 5.0f, 15.0f, 80.0f);
        const float ry = std::clamp(0.6f * ey + 5.0f, 15.0f, 80.0f);
        // A missing corner texture leaves the corners out; the label still shows.
        if (KedoSurface* s = sCorner[enemy ? 1 : 0]) {
            const float tw = float(s->GetWidth());
            Draw2DUtil::SetColor(255, 255, 255, 100);
            for (int c = 0; c < 3; ++c) {
                // Three angles 120 degrees apart, turning at 2 radians a second, or one turn in
                // about 3.1 seconds. The two draws mirror each other in x, so the two sets of
                // corners turn in opposite directions.
                const float a = 2.0f * mUpdateTime + 2.0f * kPi * float(c) / 3.0f;
                const float dx = rx * std::sin(a), dy = ry * std::cos(a);
                Draw2DUtil::DrawRotatedExt(s, 1.25f * kPi - a, sx + dx, sy + dy, 10, 10, 0, 0, tw, tw);
                Draw2DUtil::DrawRotatedExt(s, 1.25f * kPi + a, sx - dx, sy + dy, 10, 10, 0, 0, tw, tw);
            }
        }
        if (m.label && m.labelLength > 0) {
            DrawTextUtil::SetDefaultFont();
            if (const Font* font = DrawTextUtil::GetFont()) {
                const int w = int(font->WidthDB(m.label, int(m.labelLength)));
                const int x = int(sx - float(w / 2));
                // Sets the label's lower edge at the top of the ring: with sy = 240, a font height
                // of 12 and ry = 24.2, y is 203.
                const int y = int(sy - float(font->height) - ry);
                // The black copy goes first, shifted by 1 and 2, so the white text lies over its
                // shadow.
                font->DrawDB(camera, x + 1, y + 2, m.label, m.labelLength, KedoColor{0, 0, 0, 255}, 1.0f);
                font->DrawDB(camera, x, y, m.label, m.labelLength, KedoColor{255, 255, 255, 255}, 1.0f);
            }
        }
    }

    // The corners leave the shared draw colour at alpha 100; without this the edge arrows would be
    // fainter whenever a marker was on screen.
    Draw2DUtil::SetColor(255, 255, 255, 255);
    const float mid = 0.5f * float(pane.top + pane.bottom);
    if (leftCount > 0 && sArrow[leftEnemy ? 1 : 0])
        Draw2DUtil::DrawRotated(sArrow[leftEnemy ? 1 : 0], 0.0f, left + 45.0f, mid, -1.0f, -1.0f);
    // The right side uses the same texture as the left, turned by half a turn.
    if (rightCount > 0 && sArrow[rightEnemy ? 1 : 0])
        Draw2DUtil::DrawRotated(sArrow[rightEnemy ? 1 : 0], kPi, float(pane.right) - 45.0f, mid, -1.0f,
                                -1.0f);
}

void ObjectiveDisplay::RenderArrow(KedoCamera* camera) {
    const int player = gCurrentActiveObject;
    // Besides the null check, this keeps the index inside arrowAngle, which has kPlayers entries.
    if (!camera || player < 0 || player >= kPlayers) return;
    int team = 0;
    const bool hasTeam = PlayerTeam(player, team);
    const ObjectiveMarker* m = nullptr;
    for (const ObjectiveMarker* candidate : mMarkerList) {
        // The first fitting marker in list order wins, not the nearest, so the oldest one keeps
        // the arrow until it is removed.
        if (candidate->showArrow && Shown(*candidate, hasTeam, team)) {
            m = candidate;
            break;
        }
    }
    if (!m) return;
    const KedoMatrix M = camera->GetWorldMatrix();
    const KedoVector3 dv = m->position - KedoVector3(M.position.x, M.position.y, M.position.z);
    const float target = std::atan2(dv.x, dv.z);
    float diff = target - arrowAngle[player];
    // Takes the short way round: from a held angle of -3.0 to a target of 3.0 the difference is
    // 6.0, which becomes about -0.28, so the arrow steps across pi instead of swinging almost a
    // full turn.
    if (diff > kPi)
        diff -= 2.0f * kPi;
    else if (diff < -kPi)
        diff += 2.0f * kPi;
    // Covers a share of the gap that grows with the step: 5 percent at 1/60 second. The cap at 1
    // keeps a long step from overshooting the target.
    arrowAngle[player] += diff * std::min(3.0f * KedoTime::GetStep(), 1.0f);
    // The eased angle is a world bearing. Taking off the camera's heading leaves the turn the
    // arrow needs in camera space, so turning the view shows without lag.
    const float rel = arrowAngle[player] - std::atan2(M.front.x, M.front.z);
    const float fade = std::clamp(0.02f * (Length(dv) - m->minDistance), 0.0f, 1.0f);
    // This colour is shared by other drawing, so the alpha is put back to 1 at the end, whether or
    // not the mesh was drawn.
    KedoCamera::mRenderColor.a = fade;
    if (fade > 0.0f && mArrowMesh) {
        const float phi = camera->GetFov();
        KedoMatrix L;
        L.right = KedoVector4(std::cos(rel), 0.0f, -std::sin(rel), 0.0f);
        L.up = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
        L.front = KedoVector4(std::sin(rel), 0.0f, std::cos(rel), 0.0f);
        // Placed in camera space, higher and nearer as the field of view widens. An angle of 1.0
        // puts it about 13.6 up and 36.8 ahead.
        L.position = KedoVector4(0.0f, 35.0f * std::sin(0.4f * phi), 40.0f * std::cos(0.4f * phi), 1.0f);
        KedoMatrix world;
        // L turns and places the arrow relative to the camera, and M then carries it into the
        // world, so it stays at the same spot in the view.
        KedoMatrixMultiply(world, L, M);
        mArrowMesh->RenderAll(camera, world, 4);
    }
    KedoCamera::mRenderColor.a = 1.0f;
}

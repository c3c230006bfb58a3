// Tests only: the views' worlds with the HUD drawing into a recording camera (every quad kept with
// its corners and colours) and a video device that makes a 64 x 64 surface for any texture name.
#pragma once

#include "engine/config/LocalizedText_test.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/RenderFakes_test.h"
#include "game/app/Controller.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/StatusData.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/ViewsFixture_test.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

#include <gtest/gtest.h>

#include <string>

namespace hudtest {

// A controller whose target and interest the test sets.
class AimController : public Controller {
public:
    explicit AimController(KedoObject* object) : Controller(object) {}
    KedoObject* GetInterest() const override { return interest; }
    KedoObject* GetTarget() const override { return target; }
    KedoObject* interest = nullptr;
    KedoObject* target = nullptr;
};

class HudTest : public viewstest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        sRecorder = &recorder;
        previousVideo = KedoCamera::mVideo;
        KedoCamera::SetVideo(&video);
        Draw2DUtil::SetCameraSource([]() -> KedoCamera* { return sRecorder; });
        Draw2DUtil::Init();
        Draw2DUtil::SetNormal();
        Draw2DUtil::UseCornerColors(false);
        gCurrentActiveObject = 0;
        ViewManager::SetCurrentView(VIEW_FORWARD);
    }
    void TearDown() override {
        FontSys::Done();
        if (startedVarSys) VarSys::Done();
        ViewManager::ClearCurrentView(VIEW_FORWARD);
        Draw2DUtil::Done();
        Draw2DUtil::SetCameraSource(nullptr);
        KedoCamera::SetVideo(previousVideo);
        sRecorder = nullptr;
        gCurrentActiveObject = 0;
        ViewsTest::TearDown();
    }
    // A unit of a team at a position; player 0's when player is 0.
    GameObject* Team(int team, const KedoVector3& position, int player = -1) {
        GameObject* o = Add("unit", position, {0, 0, 0}, {}, player);
        o->SetTeam(team);
        return o;
    }
    AimController* Control(GameObject* unit) {
        auto* c = new (true) AimController(unit);
        unit->AttachUserData(c);
        c->Release();
        return c;
    }
    StatusData* Status(GameObject* unit, float hull, float maxHull, float shield = 0, float maxShield = 0) {
        auto* s = new (true) StatusData(unit);
        s->hull = hull, s->maxHull = maxHull, s->shield = shield, s->maxShield = maxShield;
        unit->AttachUserData(s);
        s->Release();
        return s;
    }
    // Makes the bytes of a font file (fontfile_test::Bytes) the font of each name.
    void UseFont(std::initializer_list<const char*> names, const std::string& bytes) {
        if (!FontSys::FontList)
            FontSys::FontList = new FontSys::FontTree(KedoAllocator::GetGenericAllocator());
        for (const char* name : names) {
            auto* font = new Font;
            ASSERT_TRUE(font->ReadBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()),
                                        int(bytes.size()), &video));
            FontSys::FontList->Insert(FontSys::FontItem{0, font}, CalcLowerCRC(name, 0));
        }
    }
    // Makes `text` the localised text of a top-level key.
    void PutText(const char* key, const std::u16string& text) {
        if (!VarSys::sysInit) {
            VarSys::Init();
            startedVarSys = true;
        }
        localize_test::PutText(key, text);
    }
    // The text draws: one triangle list of four vertices per glyph.
    std::vector<const RecordedDraw*> TextDraws() const {
        std::vector<const RecordedDraw*> out;
        for (const RecordedDraw& d : recorder.draws)
            if (d.primitive == KedoRenderDescriptor::kTriangleList && d.vertices.size() % 4 == 0 &&
                (d.format & KEDO_FORMAT_TEX1))
                out.push_back(&d);
        return out;
    }

    // The 2D quads drawn (four-vertex strips: top-left, bottom-left, top-right, bottom-right).
    std::vector<RecordedQuad> Drawn() const { return StripQuads(recorder); }

    static inline RecordingCamera* sRecorder = nullptr;
    RecordingCamera recorder;
    SizedSurfaceVideo video;
    KedoVideo* previousVideo = nullptr;
    bool startedVarSys = false;
};

using Box = QuadBox;

} // namespace hudtest

// What the interface objects' tests share: a camera that keeps every draw, a video device that
// makes a texture of any name (sized by a "_<w>x<h>" suffix, else 64 x 64), test fonts under names
// and localised texts put in directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/config/LocalizedText_test.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/RenderFakes_test.h"
#include "game/app/GameGlobals.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFObject.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/Font.h"
#include "game/views/FontFile_test.h"
#include "game/views/FontSys.h"
#include "game/views/player/cinematic/RecordingCamera_test.h"

namespace widgettest {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        sCamera = &camera;
        previousVideo = KedoCamera::mVideo;
        KedoCamera::SetVideo(&video);
        Draw2DUtil::SetCameraSource([]() -> KedoCamera* { return sCamera; });
        Draw2DUtil::Init();
        Draw2DUtil::SetNormal();
        Draw2DUtil::UseCornerColors(false);
        IFObject::sRenderCamera = &camera;
        if (!VarSys::sysInit) {
            VarSys::Init();
            startedVarSys = true;
        }
        gLanguage = 0;
    }
    void TearDown() override {
        gLanguage = 0;
        IFObject::sRenderCamera = nullptr;
        FontSys::Done();
        if (startedVarSys) VarSys::Done();
        Draw2DUtil::Done();
        Draw2DUtil::SetCameraSource(nullptr);
        KedoCamera::SetVideo(previousVideo);
        sCamera = nullptr;
    }

    // A font of the name whose glyphs 'a' to 'z', 'A' to 'Z' and '0' to '9' are 8 pixels wide
    // (advance 8) and `height` high, and whose space advances 4; returned for the test to look at.
    Font* UseFont(const char* name, int height) {
        std::vector<fontfile_test::Glyph> glyphs;
        for (char c = 'a'; c <= 'z'; ++c) glyphs.push_back({uint16_t(c), 8, 8, height});
        for (char c = 'A'; c <= 'Z'; ++c) glyphs.push_back({uint16_t(c), 8, 8, height});
        for (char c = '0'; c <= '9'; ++c) glyphs.push_back({uint16_t(c), 8, 8, height});
        glyphs.push_back({uint16_t('<'), 8, 8, height});
        glyphs.push_back({uint16_t('>'), 8, 8, height});
        glyphs.push_back({uint16_t(' '), 4});
        const std::string bytes = fontfile_test::Bytes(glyphs, false, uint8_t(height));
        if (!FontSys::FontList)
            FontSys::FontList = new FontSys::FontTree(KedoAllocator::GetGenericAllocator());
        auto* font = new Font;
        EXPECT_TRUE(
            font->ReadBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), &video));
        FontSys::FontList->Insert(FontSys::FontItem{0, font}, CalcLowerCRC(name, 0));
        return font;
    }
    static void PutText(const char* key, const std::u16string& text) { localize_test::PutText(key, text); }

    // The text draws (a triangle list of four vertices a glyph), in order.
    std::vector<const RecordedDraw*> TextDraws() const {
        std::vector<const RecordedDraw*> out;
        for (const RecordedDraw& d : camera.draws)
            if (d.primitive == KedoRenderDescriptor::kTriangleList && !d.vertices.empty() &&
                d.vertices.size() % 4 == 0)
                out.push_back(&d);
        return out;
    }
    // The 2D quads (four-vertex strips: top-left, bottom-left, top-right, bottom-right), in order.
    std::vector<RecordedQuad> Quads2D() const { return StripQuads(camera); }
    // The surfaces of the 2D quads, in order.
    std::vector<KedoSurface*> Surfaces2D() const {
        std::vector<KedoSurface*> out;
        for (const RecordedDraw& d : camera.draws)
            if (d.primitive == KedoRenderDescriptor::kTriangleStrip && d.vertices.size() == 4)
                out.push_back(d.surface);
        return out;
    }

    static inline RecordingCamera* sCamera = nullptr;
    RecordingCamera camera;
    SizedSurfaceVideo video;
    KedoVideo* previousVideo = nullptr;
    bool startedVarSys = false;
};

using Box = QuadBox;

// A screen that keeps each effect end it is told of, in order.
class ListeningScreen : public JIFScreen {
public:
    void EffectEnded(IFObject* object, IFEffect* effect) override { ended.push_back({object, effect}); }
    struct End {
        IFObject* object;
        IFEffect* effect;
    };
    std::vector<End> ended;
};

} // namespace widgettest

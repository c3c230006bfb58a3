// The HUD of one player view on the processor's side, without a graphics device: the bars, the
// radar over 256 objects, 10 objective markers, the cross-hairs over 20 enemies in lock range and 4
// health bars; the radar's draw alone; and adding one objective, whose text is wrapped.
#include "bench/BenchBox.h"
#include "bench/BenchWorlds.h"
#include "engine/config/LocalizedText_test.h"
#include "engine/config/VarSys.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "game/app/Controller.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/shell/widgets/IFText.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/FontFile_test.h"
#include "game/views/FontSys.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/HealthBarManager.h"
#include "game/views/player/hud/MapRadar.h"
#include "game/views/player/hud/ObjectiveDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Every texture the HUD asks for is a 64 x 64 surface.
class AnySurfaceVideo : public NullVideo {
public:
    // The name is ignored, so no texture file has to be on the bench disc.
    KedoSurface* UseSurface(const char*, const SURFACE_CONTEXT& context) override {
        return MakeSurface(64, 64, context);
    }
};

// Kept at file level so that the camera source, a lambda without captures, can return it. It is
// valid only while a HudWorld lives.
KedoCamera* sCamera = nullptr;

// The objective marker's mesh, which the objective display loads, copied from the demo disc.
bool PutMarkerMesh(const BenchDisc& disc) {
    const char* kMesh = "objective_arrow_1.gcm";
    std::ifstream in(std::string(KEDO_DEMO_DISC) + "/Data/Meshes/" + kMesh, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened also reads as empty, so both cases stop the run here instead of
    // timing a display without its mesh.
    if (bytes.empty()) std::abort();
    disc.Put(kMesh, bytes.data(), bytes.size());
    // The result carries no news; it lets the call initialise a member and so run at a fixed point
    // of the construction.
    return true;
}

// Brings up all the HUD's parts around one player and takes them down again. Members are built in
// the order they are declared, whatever the initialiser list says: disc, then marker, then worlds.
// The marker mesh is thus on the disc before the worlds start on it, and moving those members
// would break that.
struct HudWorld {
    explicit HudWorld(const char* name) : disc(name), marker(PutMarkerMesh(disc)), worlds(disc) {
        KedoCamera::SetVideo(&video);
        sCamera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
        Draw2DUtil::SetCameraSource([]() { return sCamera; });
        Draw2DUtil::Init();
        // 256 units around the player over 1,000 x 1,000 m; the 20 nearest ahead are enemies in
        // lock range.
        unsigned int seed = 12345;
        // A small generator with a fixed seed, so every run gets the same layout. Unsigned
        // overflow wraps, and the top 24 bits over 2^24 give a value from 0 to just under 1 that a
        // float holds exactly. The first call leaves the seed at 87628868, which gives 342300 /
        // 16777216, about 0.0204, and so x = -479.6 for unit 20.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / 16777216.0f;
        };
        player = AddBenchBox(KedoVector3(0, 1, 0), KedoVector3(0, 0, 0), "sphere", 2.0f);
        player->SetTeam(1);
        player->SetPlayerIndex(0);
        Status(player);
        auto* controller = new (true) Controller(player);
        player->AttachUserData(controller);
        controller->Release();
        for (int i = 0; i < 256; ++i) {
            // The first 20 stand in a row at z = 60, with x from -40 to 36 in steps of 4; the
            // others are scattered at random.
            const bool near = i < 20;
            const float x = near ? -40.0f + 4.0f * float(i) : -500.0f + 1000.0f * next();
            const float z = near ? 60.0f : -500.0f + 1000.0f * next();
            GameObject* o = AddBenchBox(KedoVector3(x, 1, z), KedoVector3(0, 0, 0), "sphere", 2.0f);
            // The player is on team 1. The near row is all team 2, and the rest alternate, odd
            // ones hostile, which makes 138 enemies and 118 friends.
            o->SetTeam(near || (i & 1) ? 2 : 1);
            Status(o);
            units.push_back(o);
        }
        // The world, the view manager and the active index must all name the player as view 0
        // before the HUD parts below are created and used.
        gameSimWorld->SetPlayer(player, 0);
        ViewManager::SetActiveObject(player, 0);
        ViewManager::SetCurrentView(VIEW_FORWARD);
        gCurrentActiveObject = 0;
        CrossHairManager::Create();
        CrossHairManager::Instance(0)->SetAim(KedoMatrix(), 150.0f);
        BarHandler::Create();
        // The fonts go in before the objective display is loaded and given its objects.
        PutFonts();
        ObjectiveDisplay::Init();
        ObjectiveDisplay::PreLoad();
        HealthBarManager::Initialize();
        MapRadar::Init();
        // Markers go to units 20 to 29, the first of the scattered ones, while the health bars
        // below go to units 0 to 3 of the near row, so the two sets don't overlap.
        for (int i = 0; i < 10; ++i)
            ObjectiveDisplay::Objectify(units[size_t(20 + i)], "marker", 0.0f, i == 0, true, -2);
        for (int i = 0; i < 4; ++i)
            HealthBarManager::AddBar(0, units[size_t(i)], "boss", i < 2, true, 1000.0f);
    }
    // The fonts the HUD's texts name, each the same small font: "<<NULL>>", the text of a missing
    // key, and words of "NULL".
    void PutFonts() {
        // The first number after each letter is its advance, so "NULL" and a space come to 4 * 8 +
        // 4 = 36 pixels.
        const std::string bytes = fontfile_test::Bytes(
            {{'<', 8, 4, 4}, {'>', 8, 4, 4}, {'N', 8, 4, 4}, {'U', 8, 4, 4}, {'L', 8, 4, 4}, {' ', 4}}, false,
            12);
        if (!FontSys::FontList)
            FontSys::FontList = new FontSys::FontTree(KedoAllocator::GetGenericAllocator());
        for (const char* name : {"LARGE", "TITLE_B", "DEFAULT"}) {
            auto* font = new Font;
            font->ReadBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), &video);
            // The tree is keyed by the checksum of the name, so the key has to be made with the
            // same function that lookups use.
            FontSys::FontList->Insert(FontSys::FontItem{0, font}, CalcLowerCRC(name, 0));
        }
    }
    // The HUD parts go down in roughly the reverse of their start, while the player, camera and
    // video they draw with still exist.
    ~HudWorld() {
        MapRadar::Done();
        HealthBarManager::Release();
        ObjectiveDisplay::PostRun();
        ObjectiveDisplay::Done();
        FontSys::Done();
        BarHandler::Destroy();
        CrossHairManager::Destroy();
        ViewManager::SetActiveObject(nullptr, 0);
        gameSimWorld->SetPlayer(nullptr, 0);
        PhysicsManager::Get()->RemoveAll();
        Draw2DUtil::Done();
        // The source is cleared before the camera is released, so nobody can be handed a freed
        // camera. The video is a member and dies after this body, which is why the camera class
        // has to forget it here too.
        Draw2DUtil::SetCameraSource(nullptr);
        sCamera->Release();
        KedoCamera::SetVideo(nullptr);
    }
    // Gives a unit partly filled values, so bars have both a full and an empty part: hull 60 of
    // 100, shield 20 of 50, and both ammo counts at half.
    static void Status(GameObject* o) {
        auto* status = new (true) StatusData(o);
        status->hull = 60.0f, status->maxHull = 100.0f, status->shield = 20.0f, status->maxShield = 50.0f;
        status->ammo[1] = 5.0f, status->maxAmmo[1] = 10.0f, status->ammo[2] = 3.0f, status->maxAmmo[2] = 6.0f;
        o->AttachUserData(status);
        status->Release();
    }
    BenchDisc disc;
    bool marker;
    BenchWorlds worlds;
    AnySurfaceVideo video;
    GameObject* player = nullptr;
    std::vector<GameObject*> units;
};

void HudOfOneView(benchmark::State& state) {
    HudWorld world("hud-view");
    CrossHairManager* hairs = CrossHairManager::Instance(0);
    for (auto _ : state) {
        // The update comes first because it settles which targets the cross-hairs follow, and the
        // render calls then draw that state.
        hairs->Update(world.player, 1.0f / 60.0f);
        MapRadar::Render(sCamera);
        CrossHairManager::RenderCallback(sCamera);
        ObjectiveDisplay::Render(sCamera);
        BarHandler::RenderCallback(sCamera);
        HealthBarManager::Render(sCamera);
    }
    state.counters["tracked"] = double(hairs->crossHairs.size());
}
BENCHMARK(HudOfOneView)->Unit(benchmark::kMicrosecond);

void RadarDraw(benchmark::State& state) {
    HudWorld world("hud-radar");
    for (auto _ : state) MapRadar::Render(sCamera);
}
BENCHMARK(RadarDraw)->Unit(benchmark::kMicrosecond);

void ObjectiveAdd(benchmark::State& state) {
    HudWorld world("hud-objective");
    // Twenty words of 36 pixels: several lines of the objective list's width.
    const bool startedVarSys = !VarSys::sysInit;
    VarSys::Init();
    std::u16string text;
    for (int i = 0; i < 20; ++i) text += u"NULL ";
    localize_test::PutText("objective", text);
    int added = 0;
    for (auto _ : state) {
        ObjectiveDisplay::AddObjective("objective", false);
        // Emptying the list after every 64 adds keeps it from growing with the iteration count;
        // the clock is stopped so the reset isn't counted.
        if (++added == 64) {
            state.PauseTiming();
            ObjectiveDisplay::PostRun();
            ObjectiveDisplay::PreLoad();
            added = 0;
            state.ResumeTiming();
        }
    }
    // The list is empty when the iteration count is a multiple of 64, as the reset came last, and
    // front() must not be called then.
    state.counters["lines"] = double(ObjectiveDisplay::GetObjectives().empty()
                                         ? 0
                                         : ObjectiveDisplay::GetObjectives().front()->text->GetLineCount());
    if (startedVarSys) VarSys::Done();
}
BENCHMARK(ObjectiveAdd)->Unit(benchmark::kMicrosecond);

} // namespace

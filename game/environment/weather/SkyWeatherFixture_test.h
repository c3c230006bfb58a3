// Tests only: the sky fixture with a camera that keeps what the weather layers write through a
// locked descriptor (vertex by vertex, through the writer table) and every draw of it with the
// world matrix it was drawn at.
#pragma once

#include "engine/config/Console.h"
#include "engine/config/ConsoleOutput.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoTime.h"
#include "game/environment/sky/SkyCommand.h"
#include "game/environment/sky/SkyFixture_test.h"

#include <string>
#include <vector>

// One draw as recorded: the counts are those the descriptor asked for, the vectors what was really
// written, so a test can compare the two. The uvs hold two floats per vertex.
struct WeatherDraw {
    uint32_t format = 0;
    uint32_t primitive = 0;
    int vertexCount = 0;
    int indexCount = 0;
    KedoMaterial* material = nullptr;
    std::vector<KedoVector3> positions;
    std::vector<KedoColor> colours;
    std::vector<KedoColor> speculars;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
    KedoMatrix world;
};

// Lock opens a record, the writers fill it, SetWorldMatrix notes the matrix and Render stores the
// result in draws.
class WeatherCamera : public SkyCamera {
public:
    void Lock(KedoRenderDescriptor& d, bool) override {
        // The writers below capture nothing and reach the record through this static pointer, so
        // vertices go to the camera locked last.
        sCurrent = this;
        open = WeatherDraw{};
        open.format = d.format;
        open.primitive = d.primitive;
        open.vertexCount = d.vertexCount;
        open.indexCount = d.indexCount;
        open.material = d.material;
        // Sized before its address is handed out; a later resize could move the storage while the
        // caller still writes to it. Without indices the caller gets null and must check for it.
        open.indices.assign(size_t(d.indexCount), 0);
        d.indices = d.indexCount > 0 ? open.indices.data() : nullptr;
        KedoVertexWriters& w = d.vertexRecord.writers;
        w.position3 = [](KedoRenderVertexRecord&, float x, float y, float z) {
            sCurrent->open.positions.emplace_back(x, y, z);
        };
        w.color = [](KedoRenderVertexRecord&, KedoColor c) { sCurrent->open.colours.push_back(c); };
        w.specularColor = [](KedoRenderVertexRecord&, KedoColor c) { sCurrent->open.speculars.push_back(c); };
        w.uv = [](KedoRenderVertexRecord&, float u, float v) {
            sCurrent->open.uvs.push_back(u);
            sCurrent->open.uvs.push_back(v);
        };
    }
    // The matrix is copied, since the caller's may be a local; the slot number is ignored.
    void SetWorldMatrix(int, const KedoMatrix** m) override { world = **m; }
    void Render(const KedoRenderDescriptor&) override {
        open.world = world;
        // Stores a copy, so the next Lock can reset the open record without touching earlier
        // draws.
        draws.push_back(open);
    }
    static inline WeatherCamera* sCurrent = nullptr;
    WeatherDraw open;
    KedoMatrix world;
    std::vector<WeatherDraw> draws;
};

// Adds the recording camera, captured console lines, inline skies and console commands to the sky
// fixture.
class WeatherTest : public SkyTest {
protected:
    void SetUp() override {
        SkyTest::SetUp();
        // The lines are static because the writer captures nothing, so those of an earlier test
        // must be cleared.
        sLines.clear();
        ConsoleOutput::SetWriter([](const char* text, unsigned int) { sLines.emplace_back(text); });
        KedoTime::Init();
    }
    void TearDown() override {
        ConsoleOutput::SetWriter(nullptr);
        SkyTest::TearDown();
    }
    // As Start, with the recording camera of the weather layers.
    void StartWeather() {
        // Order matters: the world must exist before the camera is made current in it, and
        // Init_Sky runs last, with world, video and camera in place. The fixture's camera and
        // weather point to the same object.
        Mount();
        KedoFile::AddPath(".", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        video = new (false) SkyRecordingVideo;
        weather = new (false) WeatherCamera;
        camera = weather;
        camera->SetZoom(1.5707964f, 1.0f, 1000.0f, 1.0f);
        gameVisWorld->SetCurrentCamera(camera);
        Init_Sky();
    }
    // Loads and builds a sky written inline.
    void Sky(const char* text) {
        // The counter is shared by all tests, so each text gets a file name of its own and cannot
        // be mistaken for an earlier one.
        static int n = 0;
        const std::string name = "w" + std::to_string(n++) + ".sky";
        Put(name, text);
        Remount();
        Load_Sky(name.c_str());
        Build_Sky();
    }
    // Runs a console command with its arguments (integers, floats or strings, by their form) the
    // way the console hands them over, and returns the reply lines.
    std::vector<std::string> Run(const char* command, std::vector<std::string> args = {}) {
        VarSys::DeleteItem("console.stack0");
        // The count includes the command itself: two arguments give argc 3, with arg1 and arg2.
        // The old stack is deleted first so that no argument of an earlier call remains.
        VarSys::CreateInteger("console.stack0.argc", int(args.size()) + 1, 0, 0, 100);
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string path = "console.stack0.arg" + std::to_string(i + 1);
            const std::string& a = args[i];
            char* end = nullptr;
            const long l = std::strtol(a.c_str(), &end, 10);
            // A form counts only if the whole text is used up: "12" becomes an integer, "1.5" a
            // float, "12a" a string. The empty text would pass the end test, so it is ruled out
            // and becomes a string.
            if (!a.empty() && *end == '\0') {
                VarSys::CreateInteger(path.c_str(), int(l), 0, -2147483647 - 1, 2147483647);
                continue;
            }
            const float f = std::strtof(a.c_str(), &end);
            if (!a.empty() && *end == '\0')
                VarSys::CreateFloat(path.c_str(), f, 0, -3.4e38f, 3.4e38f);
            else
                VarSys::CreateString(path.c_str(), a.c_str(), 0);
        }
        // Cleared just before the command, so the result holds its replies alone.
        sLines.clear();
        SkyCommand::Process(CalcLowerCRC(command, 0));
        VarSys::DeleteItem("console.stack0");
        return sLines;
    }
    static inline std::vector<std::string> sLines;
    WeatherCamera* weather = nullptr;
};

/*
 * Samples the free heap and the texture memory around the preload of one object class and the
 * creation of one object, then formats the differences as text for the debug log. The whole
 * measurement happens in Setup; Execute only lowers a flag.
 */
#include "game/missions/UnitTestScript.h"

#include "game/missions/utility/MissionUtility.h"

#include <cstdio>

UnitTestScript::UnitTestScript() {
    boolList = &run;
    boolCount = 1;
    handleList = handles;
    handleCount = 2;
}

void UnitTestScript::FormatReport(char* out, int size, int free0, int free1, int free2, int texture0,
                                  int texture1) {
    constexpr float kKilo = 1.0f / 1024.0f;
    // The heap shrinks as things are loaded: its differences are taken unsigned, the texture
    // memory's signed.
    const unsigned int classBytes = unsigned(free0) - unsigned(free1);
    const int textureBytes = texture1 - texture0;
    const unsigned int objectBytes = unsigned(free1) - unsigned(free2);
    const float classKb = float(classBytes) * kKilo;
    const float textureKb = float(textureBytes) * kKilo;
    // In order: the class's heap cost, that cost less its texture share, the texture cost, the
    // object's heap cost. Free heap of 10240, 8192 and 7168 with texture memory of 0 and 512
    // prints 2.0, 1.5, 0.5 and 1.0.
    std::snprintf(out, size_t(size),
                  "UNITTEST OUTPUT BEGIN\n%0.1f\t%0.1f\t%0.1f\t%0.1f\nUNITTEST OUTPUT END\n", double(classKb),
                  double(classKb - textureKb), double(textureKb), double(float(objectBytes) * kKilo));
}

void UnitTestScript::Setup() {
    run = true;
    const int texture0 = MissionUtility::GetTextureMemory();
    const int free0 = MissionUtility::GetFreeMemory();
    MissionUtility::PreloadConfig(kClass);
    const int free1 = MissionUtility::GetFreeMemory();
    // Read before the object is created, so the texture figure covers the preload alone.
    const int texture1 = MissionUtility::GetTextureMemory();
    handles[0] = MissionUtility::CreateObjectWithRotation(kClass, kPath, 0, "UnitTest1", 0, -1, -1);
    const int free2 = MissionUtility::GetFreeMemory();
    char text[160];
    FormatReport(text, int(sizeof(text)), free0, free1, free2, texture0, texture1);
    MissionUtility::DebugLog(text);
}

void UnitTestScript::Execute() {
    if (run) run = false;
}

DLLBase* UnitTestBuildMission() {
    return new UnitTestScript;
}

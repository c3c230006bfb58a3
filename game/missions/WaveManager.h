// Waves: named groups of objects that the world file declares but that enter the battle only when
// the mission script asks for them. The manager holds each wave's placement records (handles are
// fixed when the world file is read) until they are built, builds the members of the requested
// waves at most three a turn over all of them, and tells whether a wave has been built in full.
//
// Invariants: a wave is held exactly while at least one of its members is unbuilt; requests are
// served in the order they were made and a wave's members in the order the world file gave them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct GameObjectDescriptor;

class WaveManager {
public:
    static constexpr int kBuildsPerTurn = 3;

    // Keeps a copy of the placement record as the next member of the wave (the world loader calls
    // this instead of building the object).
    static void AddObject(const GameObjectDescriptor& descriptor, unsigned int waveCrc);
    // Requests the wave; no check that it exists or was requested before. The name, when given,
    // is what the event line of the wave's spawning says.
    static void BeginWave(unsigned int waveCrc, const char* name = nullptr);
    // True while a member of the wave is unbuilt.
    static bool Exists(unsigned int waveCrc);
    // The build step, once per lock-step turn (Simulate 4325).
    static void Update(float dt);
    // PreLoad 4325: nothing to make.
    static void Init();
    // PostRun 4325: drops every wave and request; members never requested are never built.
    static void Release();

private:
    using Members = std::vector<std::unique_ptr<GameObjectDescriptor>>;
    static std::map<unsigned int, Members> mWaves;
    static std::vector<unsigned int> mCurrentWaveCRCs;
    static std::map<unsigned int, std::string> mNames;
};

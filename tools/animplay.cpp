// animplay MESH SKELETON ANIMFILE CYCLE STEPS [--dt S]: loads a mesh (on the headless video device,
// through the mesh cache as the game does) and a skeleton, binds the skeleton to the mesh's tree,
// loads the animation file's cycles, plays the named cycle on the skeleton's primary channel and,
// for each of STEPS steps of S seconds (default 1/30), advances the channel, solves the pose and
// prints:
//
//   step N phase P
//     NAME rotation X Y Z W position X Y Z      one line per effector, in skeleton order: the local
//                                               rotation and position of the node it drives, or
//     NAME unbound                              for an effector whose node the mesh lacks
//     root delta position X Y Z rotation X Y Z W    the root motion of the step
//     event enter|leave|inside                  one line per event callback of the step, in order
//
// after a first line "animplay CYCLE frames N rate R effectors E". MESH, SKELETON and ANIMFILE are
// host paths (the skeleton and the animation file may be one file). Numbers have four significant
// digits; a node without a known name prints as #XXXXXXXX (its name CRC). Engine messages go to
// stderr. Exit status: 0 played, 1 something did not load (the mesh, a skeleton with no effectors,
// a cycle the file lacks), 2 a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MeshCache.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "tools/ToolDisc.h"
#include "tools/ToolMeshContext.h"
#include "tools/ToolNumber.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: animplay MESH SKELETON ANIMFILE CYCLE STEPS [--dt S]\n");
    return 2;
}

using tooltext::Number;

std::string Vector(const KedoVector3& v) {
    return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

std::string Quaternion(const KedoQuaternion& q) {
    return Number(q.x) + " " + Number(q.y) + " " + Number(q.z) + " " + Number(q.w);
}

std::string NameOf(unsigned int crc) {
    if (const char* text = crc ? InvertCRC(crc) : nullptr) return text;
    char hash[16];
    std::snprintf(hash, sizeof hash, "#%08X", crc);
    return hash;
}

// Notes whether the mesh file was read at all: the cache hands back an empty entity otherwise.

// Every event of the played cycle reports here; the lines go out after the step's poses.
std::string gEvents;
void PrintEvent(int code, const KedoObject*, const KedoEffectorChannel&) {
    static const char* const kNames[] = {"enter", "leave", "inside"};
    gEvents += std::string("  event ") + (code >= 0 && code <= 2 ? kNames[code] : "unknown") + "\n";
}

bool ParseCount(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text && !*end && value >= 0;
}

bool ParseSeconds(const char* text, float& value) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    return *text && !*end && std::isfinite(value);
}

} // namespace

int main(int argc, char** argv) {
    const char* args[5] = {};
    int given = 0;
    float dt = 1.0f / 30.0f;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dt") == 0) {
            if (++i >= argc || !ParseSeconds(argv[i], dt)) return Usage();
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return Usage();
        } else if (given < 5) {
            args[given++] = argv[i];
        } else {
            return Usage();
        }
    }
    long steps = 0;
    if (given != 5 || !ParseCount(args[4], steps)) return Usage();
    const char* meshPath = args[0];
    const char* skeletonPath = args[1];
    const char* animPath = args[2];
    const char* cycle = args[3];

    RegisterEngineSteps();
    tooldisc::StartEngine();

    // What is made is released on every way out, so that a failed run leaves nothing behind: the
    // skeleton and the entity first, then the caches, the device last.
    struct Device {
        NullVideo* video = nullptr;
        ~Device() {
            if (video) video->Release();
        }
    } device;
    KedoAnimationCache animations;
    MeshCache meshes;
    struct Held {
        KedoEntity* entity = nullptr;
        KedoSkeleton* skeleton = nullptr;
        ~Held() {
            if (skeleton) skeleton->Release();
            if (entity) entity->Release();
        }
    } held;

    // Each file is read whole when opened, so each can come from its own folder.
    std::string name;
    if (!tooldisc::UseHostFile(meshPath, name)) return 1;
    device.video = new (false) NullVideo();
    tooldisc::MeshLoadContext context(device.video);
    held.entity = meshes.UseItem(name.c_str(), &context, 1.0f);
    if (!held.entity || !context.loaded) {
        std::fprintf(stderr, "animplay: mesh %s did not load\n", meshPath);
        return 1;
    }

    if (!tooldisc::UseHostFile(skeletonPath, name)) return 1;
    held.skeleton = new (false) KedoSkeleton(name.c_str());
    KedoSkeleton* skeleton = held.skeleton;
    if (skeleton->GetEffectorCount() == 0) {
        std::fprintf(stderr, "animplay: skeleton %s has no effectors\n", skeletonPath);
        return 1;
    }
    skeleton->AttachObject(held.entity);

    if (!tooldisc::UseHostFile(animPath, name)) return 1;
    animations.LoadAnimations(name.c_str(), false, 0, nullptr);
    KedoAnimation* animation = animations.FindItem(int(CalcLowerCRC(cycle, 0)));
    if (!animation) {
        std::fprintf(stderr, "animplay: %s has no cycle %s\n", animPath, cycle);
        return 1;
    }
    for (auto* node = animation->GetEvents().GetFirst(); node; node = node->GetNext())
        node->GetValue().callback = PrintEvent;

    KedoEffectorChannel& channel = skeleton->GetPrimaryChannel();
    channel.SelectAnimation(animation, 1.0f);
    std::printf("animplay %s frames %d rate %s effectors %d\n", cycle, animation->GetFrameCount(),
                Number(animation->GetRate()).c_str(), skeleton->GetEffectorCount());
    for (long step = 1; step <= steps; ++step) {
        gEvents.clear();
        channel.AdvanceTime(dt);
        skeleton->SolvePose();
        std::printf("step %ld phase %s\n", step, Number(channel.GetPhase()).c_str());
        for (int i = 0; i < skeleton->GetEffectorCount(); ++i) {
            const KedoSkeletonEndEffectorNode& e = skeleton->GetEffector(i);
            if (!e.object) {
                std::printf("  %s unbound\n", NameOf(e.nameCRC).c_str());
                continue;
            }
            std::printf("  %s rotation %s position %s\n", NameOf(e.nameCRC).c_str(),
                        Quaternion(e.object->GetRotation()).c_str(), Vector(e.object->GetPosition()).c_str());
        }
        std::printf("  root delta position %s rotation %s\n", Vector(channel.GetRootPositionDelta()).c_str(),
                    Quaternion(channel.GetRootRotationDelta()).c_str());
        std::fputs(gEvents.c_str(), stdout);
    }
    return 0;
}

// The shell's 3D background: the bridge mesh, the figures standing in it, the sky and one light,
// seen through the shell camera, which named camera transitions move from place to place. A
// screen asks for a transition by the CRC of its name; requests play one after another from a
// queue, each forwards or backwards, and the screen that asked hears CameraTransEnded when its
// transition has finished. The scene and the transitions come from "commandBridge.cfg" and the
// camera-animation chunks of the mesh files it names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class FScope;
class IFObject;
class JIFScreen;
class KedoCamera;
class KedoFile;
class KedoLight;
class KedoVideo;

// One camera pose of a transition.
struct TransitionKeyframe {
    KedoQuaternion rot;
    KedoVector3 pos{0.0f, 0.0f, 0.0f}; // already multiplied by the background scale
    float fov = 0.0f;                  // radians, handed to the camera's zoom unchanged
};

// One camera animation: frame i is the pose at i / 30 s.
struct Transition {
    std::vector<TransitionKeyframe> keys;
    int frameCount = 0;
    float Duration() const { return float(frameCount - 1) / 30.0f; }
};

class ShellBGManager {
public:
    static constexpr int kQueueSize = 12;
    static constexpr float kFramesPerSecond = 30.0f;
    static constexpr float kRestingFov = 1.39626f; // 80 degrees

    static void Init();
    static void PostInit();
    static void Done();
    static void Update();
    // Once a frame, after the screens' updates: poses the shell camera and moves the queue on.
    static void UpdateCameraPosition();
    static void Render();

    static void Enable(bool on) { mEnable = on; }
    static void EnableSky(bool on) { mEnableSky = on; }
    static void EnableLight(bool on);

    // From then on the object is updated and drawn with the background; Done deletes it if it is
    // still listed.
    static void AddMesh(IFObject* mesh);
    // Unlinks the first entry holding the object without deleting it; nothing when not listed.
    static void RemoveMesh(IFObject* mesh);
    static const std::vector<IFObject*>& Meshes() { return mObjList; }
    // By name among the background objects (searching groups that do not fit the type mask).
    static IFObject* FindObject(const char* name, unsigned short typeMask, bool exact);

    // Queues the transition named by the CRC (case-folded CalcStrCRC of the name). False when
    // the queue is full and the request was refused.
    static bool TriggerTransition(unsigned int crc, bool reverse, bool repeat, JIFScreen* screen);
    static bool IsTransitionActive() { return mActiveTransition != nullptr; }

    // ---- configuration and camera animations ----
    // "unit" scopes add animated figures, "transition" scopes camera animations.
    static void ShellConfigHandler(FScope* scope);
    // Reads the camera animation of the mesh file and stores it under the name. False, with a
    // message when the file is damaged, when nothing was stored.
    static bool AddTransition(const char* name, const char* file);
    // True with the read position at the start of the "ANIM" body when the file holds a camera
    // animation whose chunks all fit their parents and the file; false otherwise (`fault`, when
    // given, then names what was wrong, or is null when the file simply holds none).
    static bool FindCameraAnimation(KedoFile& file, const char** fault = nullptr);
    // The camera animation of an open mesh file, positions scaled by mScale; false (with `fault`
    // as above) when there is none or its frame count does not fit its chunk.
    static bool ReadCameraAnimation(KedoFile& file, Transition& out, const char** fault = nullptr);
    static void RemoveTransitions();
    // The transition stored under the CRC, null when none.
    static const Transition* FindTransition(unsigned int crc);
    static int TransitionCount() { return int(mTransitionList.size()); }

    // ---- state, read by the shell's tests and tools ----
    struct QueueEntry {
        unsigned int crc = 0;
        JIFScreen* screen = nullptr;
        bool reverse = false;
        bool repeat = false;
    };
    static int QueueHead() { return mTransQHead; }
    static int QueueTail() { return mTransQTail; }
    static const QueueEntry& QueueAt(int i) { return mTransQ[i]; }
    static float TransitionTime() { return mTransitionTime; }
    static const KedoVector3& RestingPos() { return mLastPos; }
    static const KedoQuaternion& RestingRot() { return mLastRot; }
    static float RestingFov() { return mLastFOV; }
    static KedoLight* Light() { return mLight; }
    // The sky file PostInit chose ("%s_shell.sky" of the current system, or "default_shell.sky").
    static const char* SkyFile() { return mSkyFile; }

    // What the background needs of the sky, from the layer that owns it; unset hooks do nothing.
    struct SkyHooks {
        void (*init)() = nullptr;
        void (*load)(const char* file) = nullptr; // loads and builds
        void (*draw)(KedoCamera* camera) = nullptr;
        void (*close)() = nullptr;
        float (*visibilityRange)() = nullptr;
        // The star system of a campaign mission row, null or empty when unknown.
        const char* (*systemOfMission)(int row) = nullptr;
    };
    static void SetSkyHooks(const SkyHooks& hooks) { sSky = hooks; }
    // The video device and camera the background works through instead of the visual world's
    // (test programs); null goes back to the world's.
    static void SetDevices(KedoVideo* video, KedoCamera* camera) {
        sVideo = video;
        sCamera = camera;
    }

    static float mScale;

private:
    static void SetupLights();
    static KedoCamera* ShellCamera();
    static KedoVideo* ShellVideo();
    static void StartHead();
    static void HandleCurTransitionDone(bool atStart);
    static void StopCurTransition(bool atStart);

    static bool mEnable;
    static bool mEnableSky;
    static std::vector<IFObject*> mObjList;
    static std::map<unsigned int, Transition*> m_Transitions;
    static std::vector<std::unique_ptr<Transition>> mTransitionList;
    static const Transition* mActiveTransition;
    static float mTransitionTime;
    static KedoQuaternion mLastRot;
    static KedoVector3 mLastPos;
    static float mLastFOV;
    static QueueEntry mTransQ[kQueueSize];
    static int32_t mTransQHead;
    static int32_t mTransQTail;
    static KedoLight* mLight;
    static char mSkyFile[64];
    static SkyHooks sSky;
    static KedoVideo* sVideo;
    static KedoCamera* sCamera;
};

/*
 * Runs the shell's background from static state: a list of scene objects, one light, the sky hooks
 * and a queue of camera transitions. Init builds the scene and empties the queue, PostInit picks
 * the sky and sets the resting pose, and Done tears the scene down. TriggerTransition puts
 * requests into mTransQ, and the entry at the head is the one playing. UpdateCameraPosition poses
 * the camera, advances the time and, at the end, has HandleCurTransitionDone drop the entry, tell
 * its screen and start the next. With no active transition the camera is held at the resting pose
 * in mLastPos, mLastRot and mLastFOV.
 */
#include "game/shell/ShellBGManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoTime.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameWorlds.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/PlayerProfile.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/IFGroup.h"
#include "game/shell/widgets/IFMesh.h"
#include "host/os/OS.h"

float ShellBGManager::mScale = 1.0f;
bool ShellBGManager::mEnable = true;
bool ShellBGManager::mEnableSky = true;
// Owns its objects while they are listed: Done deletes them, and after RemoveMesh the caller has
// to.
std::vector<IFObject*> ShellBGManager::mObjList;
std::map<unsigned int, Transition*> ShellBGManager::m_Transitions;
// Owns the transitions; the map above and mActiveTransition hold plain pointers.
std::vector<std::unique_ptr<Transition>> ShellBGManager::mTransitionList;
// The stored animation of the head entry. Null when the queue is empty, but also when the head
// names a transition that is not stored.
const Transition* ShellBGManager::mActiveTransition = nullptr;
// Seconds from frame 0, whichever way the transition plays; it runs down when playing backwards.
float ShellBGManager::mTransitionTime = 0.0f;
KedoQuaternion ShellBGManager::mLastRot;
KedoVector3 ShellBGManager::mLastPos{0.0f, 0.0f, 0.0f};
float ShellBGManager::mLastFOV = ShellBGManager::kRestingFov;
// Waiting and playing entries lie from mTransQHead up to, but not including, mTransQTail. The
// indices do not wrap round; TriggerTransition moves the entries down when the tail reaches the
// end.
ShellBGManager::QueueEntry ShellBGManager::mTransQ[kQueueSize];
int32_t ShellBGManager::mTransQHead = 0;
int32_t ShellBGManager::mTransQTail = 0;
KedoLight* ShellBGManager::mLight = nullptr;
char ShellBGManager::mSkyFile[64] = "";
ShellBGManager::SkyHooks ShellBGManager::sSky;
KedoVideo* ShellBGManager::sVideo = nullptr;
KedoCamera* ShellBGManager::sCamera = nullptr;

namespace {} // namespace

// The camera set by SetDevices comes first, then the visual world's. Null when there is neither,
// so callers check.
KedoCamera* ShellBGManager::ShellCamera() {
    if (sCamera) return sCamera;
    return gameVisWorld ? gameVisWorld->GetCamera() : nullptr;
}

KedoVideo* ShellBGManager::ShellVideo() {
    if (sVideo) return sVideo;
    return gameVisWorld ? gameVisWorld->GetVideo() : nullptr;
}

namespace {

// Changes the field of view alone, handing the camera's own planes and zoom back to it.
void SetFov(KedoCamera* camera, float fov) {
    camera->SetZoom(fov, camera->GetNearPlane(), camera->GetFarPlane(), camera->GetZoom());
}

// A transition's name as the debug name table knows it, "#XXXXXXXX" otherwise.
const char* TransitionName(unsigned int crc, char (&hex)[16]) {
    if (const char* name = InvertCRC(crc)) return name;
    // The result may point into the caller's buffer, so the buffer must outlive its use.
    std::snprintf(hex, sizeof hex, "#%08X", crc);
    return hex;
}

// Weighting both ends gives exactly `a` at u = 0 and `b` at u = 1.
KedoVector3 Lerp(const KedoVector3& a, const KedoVector3& b, float u) {
    return {a.x * (1.0f - u) + b.x * u, a.y * (1.0f - u) + b.y * u, a.z * (1.0f - u) + b.z * u};
}

} // namespace

void ShellBGManager::Init() {
    mEnable = true;
    mEnableSky = true;
    mScale = 1.0f;
    mActiveTransition = nullptr;
    mTransitionTime = 0.0f;
    // A queue left over from an earlier shell run would name screens of that run: start empty.
    for (QueueEntry& e : mTransQ) e = QueueEntry{};
    mTransQHead = mTransQTail = 0;
    if (sSky.init) sSky.init();
    auto* bridge = new IFMesh();
    // mScale is reset above because the bridge takes it here.
    bridge->Init("BRIDGE_MSH", "commandBridge.msh", true, 320.0f, 240.0f, mScale);
    mObjList.push_back(bridge);
    ProcessConfig("commandBridge.cfg", ShellConfigHandler, false);
    SetupLights();
}

void ShellBGManager::SetupLights() {
    KedoVideo* video = ShellVideo();
    if (!video) return;
    // Every field the shell does not set is 0.
    KedoLightDescriptor desc{};
    desc.type = 2; // directional
    desc.range = 1e10f;
    for (float& c : desc.color) c = 1.0f;
    for (float& c : desc.secondColor) c = 1.0f;
    desc.constantAttenuation = 1.0f;
    mLight = video->CreateLight(desc);
    if (mLight) {
        mLight->SetName("shelllight");
        mLight->SetEnable(true);
        mLight->SetActive(true);
        // 30 radians, as the light has always been turned.
        const KedoMatrix m = DirectionMatrix(KedoVector3(0.0f, Kedo_sin(30.0f), Kedo_cos(30.0f)),
                                             KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 0.0f, 0.0f));
        // With the angle in radians, the direction is about (0, -0.99, 0.15).
        mLight->SetRotation(KedoQuaternion(m));
        mLight->SetPosition(KedoVector3(m.position.x, m.position.y, m.position.z));
        mLight->SetProperties();
    }
    // 0x606060FF: 96 in the upper three bytes and 255 in the lowest.
    const int32_t ambient = int32_t(96u << 24 | 96u << 16 | 96u << 8 | 255u);
    // The empty last entry, kind 0, ends the list.
    KedoRenderState states[] = {{17u, 0}, {18u, 1}, {39u, ambient}, {38u, 1}, {}};
    video->SetRenderStates(states);
    if (KedoCamera* camera = ShellCamera()) camera->SetRenderStates(states);
}

void ShellBGManager::PostInit() {
    std::snprintf(mSkyFile, sizeof mSkyFile, "default_shell.sky");
    // An index of kSlots or more means that no profile is chosen, and the default sky stays.
    if (PlayerProfile::GetCurProfileIndex() < PlayerProfile::kSlots && sSky.systemOfMission) {
        const char* system = sSky.systemOfMission(PlayerProfile::GetCurProfile()->curMission);
        if (system && *system) std::snprintf(mSkyFile, sizeof mSkyFile, "%s_shell.sky", system);
    }
    if (sSky.load) sSky.load(mSkyFile);
    mLastPos = KedoVector3(0.0f, 0.0f, 0.0f);
    mLastRot = KedoQuaternion();
    mLastFOV = kRestingFov;
    if (KedoCamera* camera = ShellCamera()) {
        // The planes and zoom set here last, but UpdateCameraPosition replaces the field of view
        // with the resting one on its next call.
        camera->SetZoom(0.966912f, -0.1f, sSky.visibilityRange ? sSky.visibilityRange() : 1000.0f, 1.0f);
    }
}

void ShellBGManager::Done() {
    for (IFObject* object : mObjList) delete object;
    mObjList.clear();
    RemoveTransitions();
    // It pointed into the transitions just removed.
    mActiveTransition = nullptr;
    if (KedoCamera* camera = ShellCamera()) camera->SetZoom(0.966912f, 1.0f, 1000.0f, 1.0f);
    if (mLight) mLight->Release();
    mLight = nullptr;
    if (sSky.close) sSky.close();
}

void ShellBGManager::Update() {
    float step = KedoTime::GetStep();
    // Objects get a step above zero even when the clock has not moved.
    if (step < 0.0001f) step = 0.0001f;
    for (IFObject* object : mObjList) object->Update(step, 0.0f);
}

void ShellBGManager::Render() {
    if (!mEnable) return;
    KedoCamera* camera = ShellCamera();
    if (mEnableSky && sSky.draw) sSky.draw(camera);
    if (camera) {
        // The sky is flushed before the scene objects.
        camera->EndScene();
        camera->BeginScene();
    }
    for (IFObject* object : mObjList) {
        // Hidden objects are skipped here but still updated by Update.
        if (object->mVisible) object->Render();
    }
}

void ShellBGManager::EnableLight(bool on) {
    if (mLight) mLight->SetActive(on);
}

void ShellBGManager::AddMesh(IFObject* mesh) {
    if (mesh) mObjList.push_back(mesh);
}

void ShellBGManager::RemoveMesh(IFObject* mesh) {
    for (auto it = mObjList.begin(); it != mObjList.end(); ++it) {
        if (*it == mesh) {
            mObjList.erase(it);
            // Leaves at once, as the erase has made the iterator invalid.
            return;
        }
    }
}

IFObject* ShellBGManager::FindObject(const char* name, unsigned short typeMask, bool exact) {
    if (!name) return nullptr;
    for (IFObject* object : mObjList) {
        // Exact wants the type equal to the mask; otherwise one shared bit is enough. A group that
        // fits is compared by name and its contents are not searched.
        const bool fits = exact ? object->GetType() == typeMask : (object->GetType() & typeMask) != 0;
        if (fits) {
            if (std::strcmp(object->GetName(), name) == 0) return object;
        } else if (object->GetType() == IFObject::kGroup) {
            if (IFObject* found = static_cast<IFGroup*>(object)->FindObject(name, typeMask, exact))
                return found;
        }
    }
    return nullptr;
}

// ---- the transition queue ----

void ShellBGManager::StartHead() {
    const QueueEntry& head = mTransQ[mTransQHead];
    mActiveTransition = FindTransition(head.crc);
    // Backwards starts at the far end: 31 frames start at 1.0 s and run down to 0.
    mTransitionTime = head.reverse && mActiveTransition ? mActiveTransition->Duration() : 0.0f;
}

// Starts the request at once when the queue is empty; otherwise compares it with the last entry
// alone, so A, B, A makes three entries. A request merged with that entry returns true, but its
// own screen is not stored and hears nothing.
bool ShellBGManager::TriggerTransition(unsigned int crc, bool reverse, bool repeat, JIFScreen* screen) {
    // Makes room at the end. With head 3 and tail 12, the nine entries move to 0 to 8, the rest
    // are cleared and the tail becomes 9. Copying upwards works because each source lies above its
    // target.
    if (mTransQTail == kQueueSize && mTransQHead > 0) {
        const int n = mTransQTail - mTransQHead;
        for (int i = 0; i < n; ++i) mTransQ[i] = mTransQ[mTransQHead + i];
        for (int i = n; i < kQueueSize; ++i) mTransQ[i] = QueueEntry{};
        mTransQTail = n;
        mTransQHead = 0;
    }
    if (mTransQTail == mTransQHead) {
        mTransQ[mTransQTail++] = {crc, screen, reverse, repeat};
        StartHead();
        return true;
    }
    QueueEntry& last = mTransQ[mTransQTail - 1];
    if (last.crc == crc) {
        if (last.reverse == reverse) return true; // asked again: already coming
        if (mTransQTail - 1 == mTransQHead) {
            // The time is left alone, so the camera does not jump. The screen of the first request
            // is the one told, with the new direction.
            last.reverse = reverse; // playing: turn back from where it is
        } else {
            last = QueueEntry{}; // waiting: the two requests cancel
            // Neither screen gets CameraTransEnded for a cancelled pair.
            --mTransQTail;
        }
        return true;
    }
    // Still full after the move above means that the head is 0 and all 12 entries are in use.
    if (mTransQTail == kQueueSize) {
        char hex[16];
        host::os::Report("shell: camera transition queue full; %s refused\n", TransitionName(crc, hex));
        return false;
    }
    mTransQ[mTransQTail++] = {crc, screen, reverse, repeat};
    return true;
}

// Shows the pose for the current time before advancing it, so a transition's first frame is
// exactly its starting keyframe. Time and queue move on even without a camera.
void ShellBGManager::UpdateCameraPosition() {
    KedoCamera* camera = ShellCamera();
    const Transition* t = mActiveTransition;
    if (t) {
        const int n = t->frameCount;
        const TransitionKeyframe* k = t->keys.data();
        // Time in frames. At 7.2, forwards goes from 7 to 8 with u = 0.2 and backwards from 8 to 7
        // with u = 0.8, which is the same position.
        const float f = kFramesPerSecond * mTransitionTime;
        const bool reverse = mTransQ[mTransQHead].reverse;
        // The frame the camera leaves and the one it goes to; at either end (and in an animation
        // of one frame) the end keyframe is held.
        int from, to;
        float u;
        if (!reverse) {
            from = int(std::floor(f));
            u = f - float(from);
            to = from + 1;
        } else {
            from = int(std::ceil(f));
            u = float(from) - f;
            to = from - 1;
        }
        if (from < 0) from = 0;
        if (from > n - 1) from = n - 1;
        // Forwards at frame 30 of 31, the target would be 31; backwards at 0, it would be -1.
        if (to < 0 || to > n - 1) {
            to = from;
            u = 0.0f;
        }
        if (camera) {
            camera->SetPosition(Lerp(k[from].pos, k[to].pos, u));
            camera->SetRotation(Interpolate(k[from].rot, k[to].rot, u));
            // Not blended: the field of view steps from keyframe to keyframe.
            SetFov(camera, k[from].fov);
        }
        if (!reverse) {
            mTransitionTime += KedoTime::GetStep();
            // Ends once the time is past the duration, so a time exactly on it still shows the
            // last keyframe. With steps of 1/32 s, 31 frames take 33 calls forwards and 32
            // backwards, where reaching 0 is enough.
            if (mTransitionTime > t->Duration()) HandleCurTransitionDone(false);
        } else {
            mTransitionTime -= KedoTime::GetStep();
            if (mTransitionTime <= 0.0f) HandleCurTransitionDone(true);
        }
    } else {
        if (camera) {
            camera->SetPosition(mLastPos);
            camera->SetRotation(mLastRot);
            SetFov(camera, mLastFOV);
        }
        // A request for a transition that is not stored ends at once: the camera keeps its pose.
        if (mTransQHead != mTransQTail) {
            const QueueEntry& head = mTransQ[mTransQHead];
            char hex[16];
            host::os::Report("shell: no camera transition %s\n", TransitionName(head.crc, hex));
            // One such entry ends per call, so several in a row take as many frames.
            HandleCurTransitionDone(head.reverse);
        }
    }
    if (camera) camera->UpdatePosition(0.0f);
}

void ShellBGManager::HandleCurTransitionDone(bool atStart) {
    // A copy, because the slot is cleared before the trace and the screen need it.
    const QueueEntry ended = mTransQ[mTransQHead];
    StopCurTransition(atStart);
    mTransQ[mTransQHead] = QueueEntry{};
    ++mTransQHead;
    // Back to 0 when empty, which frees all the slots and keeps the head inside the array.
    if (mTransQHead == mTransQTail) mTransQHead = mTransQTail = 0;
    if (ShellTrace::IsOn()) {
        char hex[16];
        ShellTrace::Transition(TransitionName(ended.crc, hex), ended.reverse);
    }
    // Told before the next entry starts, so that a follow-on asked for here starts this frame.
    if (ended.screen) ended.screen->CameraTransEnded(ended.crc, ended.reverse);
    // The screen's callback may itself have queued and started a transition; that one is not
    // started again.
    if (mTransQHead != mTransQTail && !mActiveTransition) StartHead();
}

// Takes the end keyframe itself as the resting pose, so overshooting the end by part of a step
// does not show. Without an active transition the old resting pose stays.
void ShellBGManager::StopCurTransition(bool atStart) {
    const Transition* t = mActiveTransition;
    mActiveTransition = nullptr;
    if (!t) return;
    const TransitionKeyframe& k = t->keys[atStart ? 0 : t->frameCount - 1];
    mLastPos = k.pos;
    mLastRot = k.rot;
    mLastFOV = k.fov;
    mTransitionTime = atStart ? 0.0f : t->Duration();
}

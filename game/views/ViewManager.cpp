/*
 * Keeps the table of views and the layers they occupy, and derives from them the one view that is
 * current. The Sim functions change a layer and recompute, while SetCurrentView and the console
 * write the current view directly, so their choice lasts until a recompute finds an occupied
 * layer. None of these runs a view's code: Process notices the change on its next call and
 * switches then. Init calls through the links, so they have to be set before it. Done gives back
 * the object references that SetActiveObject took.
 */
#include "game/views/ViewManager.h"

#include <cstdio>

#include "engine/config/Console.h"
#include "engine/config/RunCodes.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "game/entity/GameEntity.h"
#include "host/os/OS.h"

namespace {

using Entry = ViewManager::ViewEntry;

Entry viewList[ViewManager::kViewCount];
// The view on each layer; -1 empty. Zeros until the first Init, as at program start.
int stackView[ViewManager::kLayerCount];
int currentView = -1;
int initialView = VIEW_FORWARD;
unsigned int initialActiveObject = 0;
bool isInterfaceVisible = true;
// Each occupied slot owns one reference, given back when the slot is refilled or in Done.
GameEntity* activeObject[GameCamera::kPlayers];
// Borrowed: no reference is counted for the camera.
KedoCamera* activeCamera = nullptr;
ViewManager::Links links;
ViewManager::FrameHook frameHook = nullptr;
// Only compared for equality across one Process call, so wrapping round to 0 does no harm.
unsigned int framesPresented = 0;

RunCodes& Codes() {
    static RunCodes codes("View");
    return codes;
}

bool ValidView(int id, const char* what) {
    if (id >= 0 && id < ViewManager::kViewCount) return true;
    host::os::Report("ViewManager::%s: view %d is not 0..18; ignored\n", what, id);
    return false;
}

bool ValidPlayer(int player, const char* what) {
    if (player >= 0 && player < GameCamera::kPlayers) return true;
    host::os::Report("ViewManager::%s: player %d is not 0..3; ignored\n", what, player);
    return false;
}

// The highest occupied layer wins; with every layer empty the current view stays.
void Recompute() {
    // Runs upward without stopping, so a higher layer overwrites a lower one: with view 0 on layer
    // 1, say, and view 8 on layer 4, the result is 8.
    for (int layer = 0; layer < ViewManager::kLayerCount; ++layer)
        if (stackView[layer] != -1) currentView = stackView[layer];
}

void ViewChanged() {
    if (links.viewChange) links.viewChange(currentView);
}

unsigned int CurrentCrc() {
    return currentView >= 0 && currentView < ViewManager::kViewCount ? viewList[currentView].nameCRC : 0;
}

constexpr unsigned int Crc(const char* name) {
    return CalcLowerCRC(name, 0);
}

} // namespace

void ViewManager::Register(int id, const char* name, int layer, ViewFunction init, ViewFunction done,
                           ViewFunction enter, ViewFunction process, ViewFunction exit) {
    if (!ValidView(id, "Register")) return;
    Entry& e = viewList[id];
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    // Taken from the stored name, not from the argument, so that a name cut to 15 characters gets
    // the CRC of the same text that is handed to the run codes. Process later selects the view by
    // this value.
    e.nameCRC = CalcStrCRC(e.name, 0);
    e.layer = layer;
    e.init = init;
    e.done = done;
    e.enter = enter;
    e.process = process;
    e.exit = exit;
    Codes().Register(e.name, process, enter, exit);
}

void ViewManager::Init() {
    // Registration comes first because SimSetCurrentView reads the layer from the view's record.
    if (links.registerViews) links.registerViews();
    for (int& layer : stackView) layer = -1;
    SimSetCurrentView(VIEW_COCKPIT);
    // If both views share a layer, the initial view displaces view 0; otherwise the one on the
    // higher layer becomes current.
    SimSetCurrentView(initialView);
    // Reached with -1 only when neither record names a valid layer and no view was current before.
    if (currentView == -1) currentView = initialView;
    if (initialActiveObject != 0) {
        // A name that is not found gives null, which empties player 0's slot instead of keeping an
        // older object.
        GameEntity* object = links.findObjectCrc ? links.findObjectCrc(initialActiveObject) : nullptr;
        SetActiveObject(object, 0);
    }
    VarSys::RegisterHandler("view", Command::Process, VarSys::kCallBack);
    VarSys::RegisterHandler("view.set", Command::Process, VarSys::kCallBack);
    for (const char* cmd :
         {"view.cockpit", "view.interface", "view.fov", "view.coordinate", "view.set.cockpit",
          "view.set.forward", "view.set.chase", "view.set.constrain", "view.set.death", "view.set.satellite",
          "view.set.schematic", "view.set.freeeye", "view.set.nopause", "view.set.activeobject"}) {
        VarSys::CreateCmd(cmd, 0);
    }
    // The views' own Init functions run last, when the current view, the active object and the
    // commands are already in place.
    for (const Entry& e : viewList)
        if (e.nameCRC != 0 && e.init) e.init();
}

void ViewManager::Done() {
    // The running view is left first, while the active objects and the camera are still there for
    // its exit code.
    Codes().Clear();
    for (GameEntity*& object : activeObject) {
        // Slots are emptied directly, not through SetActiveObject, so neither LoseCamera nor the
        // view-change hook is called during clean-up.
        if (object) object->Release();
        object = nullptr;
    }
    activeCamera = nullptr;
    for (const Entry& e : viewList)
        if (e.nameCRC != 0 && e.done) e.done();
    VarSys::DeleteItem("view");
    Codes().Cleanup();
}

void ViewManager::Process() {
    // Read before the view runs; an equal count afterwards means that nothing was presented in
    // this call.
    const unsigned int presented = framesPresented;
    // The view is fixed here for the whole call. A view that changes the current view from its own
    // Process is therefore still finished this frame, and the switch follows on the next.
    const unsigned int crc = CurrentCrc();
    if (crc != Codes().GetCurrentCrc()) {
        Codes().Set(crc);
        ViewChanged();
    }
    Codes().Process();
    if (framesPresented == presented && frameHook) frameHook();
}

int ViewManager::GetCurrentView() {
    return currentView;
}
bool ViewManager::IsCurrentView(int id) {
    return currentView == id;
}

void ViewManager::SetCurrentView(int id) {
    // The layers keep their occupants, so the next Sim call may replace this choice.
    if (ValidView(id, "SetCurrentView")) currentView = id;
}

void ViewManager::ClearCurrentView(int id) {
    // The recompute runs even when the view is not on its layer. That is how a view set by
    // SetCurrentView, such as 11, gives way to the highest occupied layer again.
    SimClearCurrentView(id);
}

int ViewManager::SetInitialView(int id) {
    // Takes effect at the next Init; the current view stays as it is.
    initialView = id >= 0 && id < kViewCount ? id : 0;
    return initialView;
}

void ViewManager::SetInitialActiveObject(unsigned int nameCrc) {
    initialActiveObject = nameCrc;
}

KedoCamera* ViewManager::GetActiveCamera() {
    return activeCamera;
}
void ViewManager::SetActiveCamera(KedoCamera* camera) {
    activeCamera = camera;
}

GameObject* ViewManager::GetActiveObject(int player) {
    GameEntity* object = GetActiveEntity(player);
    return object ? object->AsObject() : nullptr;
}

GameEntity* ViewManager::GetActiveEntity(int player) {
    return player >= 0 && player < GameCamera::kPlayers ? activeObject[player] : nullptr;
}

void ViewManager::SetActiveObject(GameEntity* object, int player) {
    if (!ValidPlayer(player, "SetActiveObject")) return;
    // The new reference is taken before the old one is dropped, so that setting the object a slot
    // already holds never frees it in between.
    if (object) object->AddRef();
    if (GameEntity* old = activeObject[player]) {
        // Told before the release, which may destroy it. Setting the same object again therefore
        // makes it lose the camera and get it back.
        old->LoseCamera();
        old->Release();
    }
    activeObject[player] = object;
    if (object) object->GetCamera(player);
    // The hook also runs when only the followed object changed, so it can receive the same view
    // number twice in a row.
    ViewChanged();
}

bool ViewManager::IsInterfaceVisible() {
    return isInterfaceVisible;
}
void ViewManager::SetInterfaceVisible(bool visible) {
    isInterfaceVisible = visible;
}

void ViewManager::SetLinks(const Links& l) {
    links = l;
}
void ViewManager::SetFrameHook(FrameHook hook) {
    frameHook = hook;
}
void ViewManager::FramePresented() {
    ++framesPresented;
}

const ViewManager::ViewEntry& ViewManager::GetEntry(int id) {
    // A zeroed record with static lifetime, so the reference returned for a bad id stays valid and
    // reads as unregistered.
    static const Entry none{};
    return id >= 0 && id < kViewCount ? viewList[id] : none;
}

int ViewManager::GetLayer(int layer) {
    return layer >= 0 && layer < kLayerCount ? stackView[layer] : -1;
}

void ViewManager::Reset() {
    // Active objects, camera, links and frame hook are left alone; releasing the objects is the
    // work of Done.
    for (Entry& e : viewList) e = Entry{};
    for (int& layer : stackView) layer = -1;
    currentView = -1;
    initialView = VIEW_FORWARD;
    initialActiveObject = 0;
    isInterfaceVisible = true;
}

void ViewManager::Command::Process(unsigned int crc) {
    if (crc == Crc("view.interface")) {
        isInterfaceVisible = !isInterfaceVisible;
    } else if (crc == Crc("view.cockpit") || crc == Crc("view.set.satellite") ||
               crc == Crc("view.set.nopause")) {
        // Accepted; nothing to do.
    } else if (crc == Crc("view.fov")) {
        KedoCamera* camera = activeCamera;
        if (!camera) return;
        float degrees = 0.0f;
        // The argument is in degrees and the camera works in radians: 90 becomes about 1.5708. The
        // near plane, far plane and zoom are passed back unchanged.
        if (Console::GetArgFloat(1, degrees))
            camera->SetZoom(degrees * 0.01745329238474369f, camera->GetNearPlane(), camera->GetFarPlane(),
                            camera->GetZoom());
        else
            Console::Message("Camera FOV: %f", double(camera->GetFov() * 57.2957763671875f));
    } else if (crc == Crc("view.coordinate")) {
        if (!links.freeCameraPosition) return;
        KedoVector3& p = *links.freeCameraPosition;
        float value = 0.0f;
        if (!Console::GetArgFloat(1, value)) {
            Console::Message("%f %f %f", double(p.x), double(p.y), double(p.z));
            return;
        }
        p.x = value;
        // Coordinates left out keep their old value: arguments 10 and 20 set x and y and leave z.
        if (Console::GetArgFloat(2, value)) p.y = value;
        if (Console::GetArgFloat(3, value)) p.z = value;
    } else if (crc == Crc("view.set.cockpit")) {
        currentView = VIEW_COCKPIT;
    } else if (crc == Crc("view.set.forward")) {
        currentView = VIEW_FORWARD;
    } else if (crc == Crc("view.set.chase")) {
        currentView = 2;
    } else if (crc == Crc("view.set.constrain")) {
        currentView = 3;
    } else if (crc == Crc("view.set.death")) {
        currentView = 5;
    } else if (crc == Crc("view.set.schematic")) {
        currentView = 8;
    } else if (crc == Crc("view.set.freeeye")) {
        currentView = VIEW_FREE;
    } else if (crc == Crc("view.set.activeobject")) {
        const char* name = nullptr;
        if (!Console::GetArgString(1, name) || !name) {
            Console::Message("Need to supply a name");
            return;
        }
        GameEntity* object = links.findObjectName ? links.findObjectName(name) : nullptr;
        if (!object) {
            Console::Message("Invalid object");
            return;
        }
        SetActiveObject(object, 0);
    }
}

void SimSetCurrentView(int id) {
    if (!ValidView(id, "SimSetCurrentView")) return;
    const int layer = viewList[id].layer;
    // Replaces whatever view held the layer; the displaced view is not remembered.
    if (layer >= 0 && layer < ViewManager::kLayerCount) stackView[layer] = id;
    Recompute();
}

void SimClearCurrentView(int id) {
    if (!ValidView(id, "SimClearCurrentView")) return;
    const int layer = viewList[id].layer;
    // Only the present occupant may empty the layer. A late clear from a view that was already
    // displaced must not remove its successor.
    if (layer >= 0 && layer < ViewManager::kLayerCount && stackView[layer] == id) stackView[layer] = -1;
    Recompute();
}

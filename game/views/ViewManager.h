// The view manager: the registry of the view kinds through which the battle is shown, on eight
// priority layers, and the switch that decides which of them is current (the occupant of the highest
// occupied layer). Every view kind is a record of five plain functions (Init, Done, Enter, Process,
// Exit); once a frame Process switches to the current view when it changed and runs its Process,
// which places the camera and draws the frame. The manager also keeps the active camera, the object
// each player's view follows, the interface switch and the "view." console commands.
//
// This library sits below the application core; what the manager needs from above (the view
// kinds that read units, the view-change hooks, the object list) is registered through Links.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "game/views/GameCamera.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewId.h"

class GameEntity;
class GameObject;
class KedoCamera;

class ViewManager {
public:
    static constexpr int kViewCount = 19;
    static constexpr int kLayerCount = 8;
    static constexpr int kNameChars = 16;

    using ViewFunction = void (*)();
    struct ViewEntry {
        char name[kNameChars];
        unsigned int nameCRC; // 0 marks an unregistered record
        int layer;
        ViewFunction init, done, enter, process, exit;
    };

    // Fills the record of a view and adds its run code (a name already known keeps its code).
    static void Register(int id, const char* name, int layer, ViewFunction init, ViewFunction done,
                         ViewFunction enter, ViewFunction process, ViewFunction exit);
    // Once per mission after the world file: registers the views, empties the layers and puts view
    // 0 and the initial view on them, takes the initial active object, makes the console commands
    // and runs every registered view's Init.
    static void Init();
    // Once per mission at clean-up: leaves the current view, releases the active objects, runs
    // every view's Done and removes the console commands and run codes.
    static void Done();
    // Once per frame: switches to the current view when it changed, then runs its Process.
    static void Process();

    static int GetCurrentView();
    static bool IsCurrentView(int id);
    // Makes a view current without touching the layers; clearing returns to the layers.
    static void SetCurrentView(int id);
    static void ClearCurrentView(int id);
    // Stores the view placed at the start of a mission (0 for an id outside 0..18); returns it.
    static int SetInitialView(int id);
    static void SetInitialActiveObject(unsigned int nameCrc);
    static KedoCamera* GetActiveCamera();
    static void SetActiveCamera(KedoCamera* camera);
    // The object player 0..3's view follows; null for another index.
    static GameObject* GetActiveObject(int player);
    // The same, as the part of it this library reads.
    static GameEntity* GetActiveEntity(int player);
    // Tells the old object it lost the camera, holds one reference on the new one and tells it.
    static void SetActiveObject(GameEntity* object, int player);
    static bool IsInterfaceVisible();
    static void SetInterfaceVisible(bool visible);

    struct Command {
        static void Process(unsigned int crc);
    };

    // What the manager needs from the layers above it. Any entry may be null.
    struct Links {
        // Registers the view kinds, in the order of the manager's table.
        void (*registerViews)() = nullptr;
        // Runs the view-change hooks.
        void (*viewChange)(int view) = nullptr;
        // Live game objects by name CRC and by name.
        GameEntity* (*findObjectCrc)(unsigned int crc) = nullptr;
        GameEntity* (*findObjectName)(const char* name) = nullptr;
        // The free camera's position, which "view.coordinate" shows and sets.
        KedoVector3* freeCameraPosition = nullptr;
    };
    static void SetLinks(const Links& links);

    // Called once per Process in which no view presented a frame, so that the display keeps its
    // pace; set by the owner of the video device. Views that present call FramePresented.
    using FrameHook = void (*)();
    static void SetFrameHook(FrameHook hook);
    static void FramePresented();

    // For tests and diagnostics.
    static const ViewEntry& GetEntry(int id);
    static int GetLayer(int layer);
    // The state before the first mission: no records, empty layers, no current view, the initial
    // view FORWARD, the interface visible, no initial active object.
    static void Reset();
};

// Puts a view on its record's layer and recomputes the current view.
void SimSetCurrentView(int id);
// Empties the view's layer if the view is on it, then recomputes the current view.
void SimClearCurrentView(int id);

// The phase-hook registry: every manager of the game joins the program's phases (start-up, end,
// mission load and unload, each turn, each frame, view drawing, the front end) by adding a plain
// function under an integer key. A list runs in ascending signed key order; adding a key that is
// already present keeps the first function.
#pragma once

#include "game/views/ViewId.h"

class KedoCamera;

class GameFeature {
public:
    using VoidHook = void (*)();
    using StepHook = void (*)(float step);
    using CameraHook = void (*)(KedoCamera* camera);
    using ViewHook = void (*)(unsigned int view);

    static void InitAdd(int key, VoidHook hook);
    static void CleanupAdd(int key, VoidHook hook);
    static void PreLoadAdd(int key, VoidHook hook);
    static void PostLoadAdd(int key, VoidHook hook);
    static void PostRunAdd(int key, VoidHook hook);
    static void SimulateAdd(int key, StepHook hook);
    static void SimulateDel(int key);
    static void PostSimulateAdd(int key, StepHook hook);
    static void ShellUpdateAdd(int key, StepHook hook);
    static void SubmitAdd(int key, CameraHook hook);
    static void SubmitDel(int key);
    static void ShellRenderAdd(int key, CameraHook hook);
    // A view outside 0..18 is ignored.
    static void RenderAdd(VIEW_ID view, int key, CameraHook hook);
    static void RenderDel(VIEW_ID view, int key);
    static void ChangeAdd(int key, ViewHook hook);

    static void InitAll();
    static void CleanupAll();
    static void PreLoadAll();
    static void PostLoadAll();
    static void PostRunAll();
    // The Control list has no add operation: it runs once per turn and stays empty.
    static void ControlAll(float step);
    static void SimulateAll(float step);
    static void PostSimulateAll(float step);
    static void SubmitAll(KedoCamera* camera);
    // Runs the list of the view manager's current view.
    static void RenderAll(KedoCamera* camera);
    static void ShellUpdateAll(float step);
    static void ShellRenderAll(KedoCamera* camera);
    static void ViewChange(VIEW_ID view);

    // Entries of a list, for tests and diagnostics. Render lists are counted per view.
    enum List {
        kInit,
        kCleanup,
        kPreLoad,
        kPostLoad,
        kPostRun,
        kControl,
        kSimulate,
        kPostSimulate,
        kSubmit,
        kShellUpdate,
        kShellRender,
        kChange
    };
    static int Count(List list);
    static int RenderCount(VIEW_ID view);
};

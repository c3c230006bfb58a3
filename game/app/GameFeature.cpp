/*
 * Keeps one key-ordered tree of hooks per phase and per view, and runs a tree from its lowest key
 * up when the program reaches that phase. The Add functions store each hook as an untyped pointer,
 * and the matching All function casts it back before the call. Both sides must therefore agree on
 * the hook type of a list, as the compiler cannot check it.
 */
#include "game/app/GameFeature.h"

#include "engine/core/KedoTree.h"
#include "game/views/ViewManager.h"

namespace {

// One phase list: function pointers keyed by a signed key, built on first use. The tree lives in a
// function-local static so that registrations from static initialisers in any order find it built.
using HookTree = KedoVisTree<void*, int>;

HookTree& Hooks(int index) {
    // The fixed lists take slots 0 to 11 and the views follow from 12, so kChange must stay the
    // last entry of List. The array is zeroed before any initialiser runs.
    static HookTree* lists[GameFeature::kChange + 1 + VIEW_COUNT] = {};
    if (!lists[index]) {
        lists[index] = new HookTree;
    }
    return *lists[index];
}

int RenderIndex(VIEW_ID view) {
    return GameFeature::kChange + 1 + int(view);
}

// Must be asked before RenderIndex: view -1 would give 12 - 1 = 11, which is the Change list.
bool ValidView(VIEW_ID view) {
    return int(view) >= 0 && int(view) < VIEW_COUNT;
}

void Add(int list, int key, void* hook) {
    Hooks(list).Insert(hook, key);
}

// Looks the key up first, so removing an absent one does nothing.
void Del(int list, int key) {
    HookTree& tree = Hooks(list);
    if (HookTree::KedoTreeNode* node = tree.Find(key)) tree.Remove(node);
}

// The successor is taken after the call returns, so a hook may add entries to its own list.
template <class Fn, class... Args>
void Run(int list, Args... args) {
    HookTree& tree = Hooks(list);
    for (HookTree::KedoTreeNode* node = tree.GetFirst(); node;) {
        // Fn must be the type the hook was added with; calling through another function type is
        // undefined.
        reinterpret_cast<Fn>(node->GetValue())(args...);
        // Reads the node that has just run, so a hook must not remove its own key during the pass.
        // A hook at key 100 that adds 900 sees it run in this pass, but an added 50 waits for the
        // next.
        node = node->Next();
    }
}

// These overloads limit what can be stored to the four hook signatures.
void* Ptr(GameFeature::VoidHook hook) {
    return reinterpret_cast<void*>(hook);
}
void* Ptr(GameFeature::StepHook hook) {
    return reinterpret_cast<void*>(hook);
}
void* Ptr(GameFeature::CameraHook hook) {
    return reinterpret_cast<void*>(hook);
}
void* Ptr(GameFeature::ViewHook hook) {
    return reinterpret_cast<void*>(hook);
}

} // namespace

void GameFeature::InitAdd(int key, VoidHook hook) {
    Add(kInit, key, Ptr(hook));
}
void GameFeature::CleanupAdd(int key, VoidHook hook) {
    Add(kCleanup, key, Ptr(hook));
}
void GameFeature::PreLoadAdd(int key, VoidHook hook) {
    Add(kPreLoad, key, Ptr(hook));
}
void GameFeature::PostLoadAdd(int key, VoidHook hook) {
    Add(kPostLoad, key, Ptr(hook));
}
void GameFeature::PostRunAdd(int key, VoidHook hook) {
    Add(kPostRun, key, Ptr(hook));
}
void GameFeature::SimulateAdd(int key, StepHook hook) {
    Add(kSimulate, key, Ptr(hook));
}
void GameFeature::SimulateDel(int key) {
    Del(kSimulate, key);
}
void GameFeature::PostSimulateAdd(int key, StepHook hook) {
    Add(kPostSimulate, key, Ptr(hook));
}
void GameFeature::ShellUpdateAdd(int key, StepHook hook) {
    Add(kShellUpdate, key, Ptr(hook));
}
void GameFeature::SubmitAdd(int key, CameraHook hook) {
    Add(kSubmit, key, Ptr(hook));
}
void GameFeature::SubmitDel(int key) {
    Del(kSubmit, key);
}
void GameFeature::ShellRenderAdd(int key, CameraHook hook) {
    Add(kShellRender, key, Ptr(hook));
}
void GameFeature::RenderAdd(VIEW_ID view, int key, CameraHook hook) {
    if (ValidView(view)) Add(RenderIndex(view), key, Ptr(hook));
}
void GameFeature::RenderDel(VIEW_ID view, int key) {
    if (ValidView(view)) Del(RenderIndex(view), key);
}
void GameFeature::ChangeAdd(int key, ViewHook hook) {
    Add(kChange, key, Ptr(hook));
}

void GameFeature::InitAll() {
    Run<VoidHook>(kInit);
}
void GameFeature::CleanupAll() {
    Run<VoidHook>(kCleanup);
}
void GameFeature::PreLoadAll() {
    Run<VoidHook>(kPreLoad);
}
void GameFeature::PostLoadAll() {
    Run<VoidHook>(kPostLoad);
}
void GameFeature::PostRunAll() {
    Run<VoidHook>(kPostRun);
}
void GameFeature::ControlAll(float step) {
    Run<StepHook>(kControl, step);
}
void GameFeature::SimulateAll(float step) {
    Run<StepHook>(kSimulate, step);
}
void GameFeature::PostSimulateAll(float step) {
    Run<StepHook>(kPostSimulate, step);
}
void GameFeature::SubmitAll(KedoCamera* camera) {
    Run<CameraHook>(kSubmit, camera);
}
void GameFeature::RenderAll(KedoCamera* camera) {
    VIEW_ID view = VIEW_ID(ViewManager::GetCurrentView());
    // When the current view is out of range, nothing is drawn.
    if (ValidView(view)) Run<CameraHook>(RenderIndex(view), camera);
}
void GameFeature::ShellUpdateAll(float step) {
    Run<StepHook>(kShellUpdate, step);
}
void GameFeature::ShellRenderAll(KedoCamera* camera) {
    Run<CameraHook>(kShellRender, camera);
}
void GameFeature::ViewChange(VIEW_ID view) {
    // The view is only handed on as a number and picks no list, so it needs no range check.
    Run<ViewHook>(kChange, static_cast<unsigned int>(view));
}

int GameFeature::Count(List list) {
    // Asking for a list not used so far builds it empty and gives 0.
    return Hooks(int(list)).GetCount();
}
int GameFeature::RenderCount(VIEW_ID view) {
    return ValidView(view) ? Hooks(RenderIndex(view)).GetCount() : 0;
}

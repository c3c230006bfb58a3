#include "game/views/ViewManager.h"

namespace {
constexpr int kStack = 16;
int gViews[kStack] = {1};
int gDepth = 1;
KedoCamera* gActiveCamera = nullptr;
unsigned int gInitialObject = 0;
int gInitialView = 1;
bool gInterface = true;
ViewManager::FrameHook gFrameHook = nullptr;
} // namespace

bool ViewCinematic::skippable = false;
bool ViewCinematic::skipFlag = false;
bool ViewCinematic::paused = false;
bool ViewFree::sFollowActiveObject = false;

void ViewManager::Init() {
    gDepth = 1;
    gViews[0] = gInitialView;
}
void ViewManager::Done() {
    gActiveCamera = nullptr;
}
void ViewManager::Process() {
    if (gFrameHook) gFrameHook();
}
int ViewManager::GetCurrentView() {
    return gViews[gDepth - 1];
}
void ViewManager::SetActiveCamera(KedoCamera* camera) {
    gActiveCamera = camera;
}
KedoCamera* ViewManager::GetActiveCamera() {
    return gActiveCamera;
}
void ViewManager::SetInitialActiveObject(unsigned int crc) {
    gInitialObject = crc;
}
void ViewManager::SetInitialView(int view) {
    gInitialView = view;
}
void ViewManager::SetInterfaceVisible(bool visible) {
    gInterface = visible;
}
bool ViewManager::IsInterfaceVisible() {
    return gInterface;
}
void ViewManager::SetFrameHook(FrameHook hook) {
    gFrameHook = hook;
}
void ViewManager::Reset() {
    gDepth = 1;
    gViews[0] = 1;
    gInitialView = 1;
    gInterface = true;
    gInitialObject = 0;
}

void SimSetCurrentView(int view) {
    if (gDepth == kStack)
        gViews[gDepth - 1] = view;
    else
        gViews[gDepth++] = view;
}

void SimClearCurrentView(int view) {
    if (gDepth > 1 && gViews[gDepth - 1] == view) --gDepth;
}

/*
 * Draws an interface-only frame, borrowing ViewFactory's Enter to show and centre the cursor; its
 * own Exit hides the cursor but flushes no input.
 */
#include "game/views/player/cinematic/ViewSchematic.h"

#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/cinematic/ViewFactory.h"
#include "platform/input/Input.h"

void ViewSchematic::Register() {
    ViewManager::Register(8, "SCHEMATIC", 4, nullptr, nullptr, ViewFactory::Enter, Process, Exit);
}

void ViewSchematic::Process() {
    RenderInterfaceView(ViewManager::GetActiveCamera());
}

void ViewSchematic::Exit() {
    Input::ShowCursor(false);
}

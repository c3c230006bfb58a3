/*
 * Registers view 8 on layer 4, draws the interface through the active camera each frame, and hides
 * the cursor when the view is left.
 */
#include "game/views/ViewSchematic.h"

#include "game/views/RenderView.h"
#include "game/views/ViewFactory.h"
#include "game/views/ViewManager.h"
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

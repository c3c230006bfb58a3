/*
 * Draws an interface-only frame with the cursor shown. Entry shows and centres the cursor; exit
 * hides it again and then runs the input flush, if one is installed.
 */
#include "game/views/player/cinematic/ViewFactory.h"

#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/RenderView.h"
#include "platform/input/Input.h"

void ViewFactory::Register() {
    ViewManager::Register(6, "FACTORY", 3, nullptr, nullptr, Enter, Process, Exit);
}

void ViewFactory::Enter() {
    Input::ShowCursor(true);
    Input::CenterMouse();
}

void ViewFactory::Process() {
    RenderInterfaceView(ViewManager::GetActiveCamera());
}

void ViewFactory::Exit() {
    Input::ShowCursor(false);
    if (PlayerViews::sInputs.flushInputs) PlayerViews::sInputs.flushInputs();
}

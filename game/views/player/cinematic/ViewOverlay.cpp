/*
 * Raises the active camera once on entry, then draws the scene from it in each frame with the
 * cursor shown. Only the height changes, so y = 10 becomes 14 and the rotation stays. Every entry
 * adds kRaise to the height found then. Exit hides the cursor and flushes input.
 */
#include "game/views/player/cinematic/ViewOverlay.h"

#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/RenderView.h"
#include "platform/input/Input.h"

void ViewOverlay::Register() {
    ViewManager::Register(VIEW_OVERLAY, "Overlay", 6, nullptr, nullptr, Enter, Process, Exit);
}

void ViewOverlay::Enter() {
    if (KedoCamera* camera = ViewManager::GetActiveCamera()) {
        KedoVector3 p = camera->GetPosition();
        p.y += kRaise;
        camera->SetPosition(p);
        camera->UpdatePosition(0.0f);
    }
    Input::ShowCursor(true);
    Input::CenterMouse();
}

void ViewOverlay::Process() {
    if (KedoCamera* camera = ViewManager::GetActiveCamera()) RenderExternalView(camera, 1, true);
}

void ViewOverlay::Exit() {
    Input::ShowCursor(false);
    if (PlayerViews::sInputs.flushInputs) PlayerViews::sInputs.flushInputs();
}

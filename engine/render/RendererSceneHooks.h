// Registers the renderer's side of the scene manager's hooks (sprites after the scene). The video
// device's constructor calls it.
#pragma once

void InstallRendererSceneHooks();

// The registered scene hooks and their do-nothing defaults.
#include "engine/scene/scenemanager/SceneHooks.h"

namespace {

SceneRenderHooks sDefaultRenderHooks;
SceneGameHooks sDefaultGameHooks;
// Never null, so the getters can dereference it unchecked.
SceneRenderHooks* sRenderHooks = &sDefaultRenderHooks;
SceneGameHooks* sGameHooks = &sDefaultGameHooks;

} // namespace

SceneRenderHooks& GetSceneRenderHooks() {
    return *sRenderHooks;
}

// Only the pointer is stored and nothing here deletes it, so the hooks must outlive their
// registration.
void SetSceneRenderHooks(SceneRenderHooks* hooks) {
    sRenderHooks = hooks ? hooks : &sDefaultRenderHooks;
}

bool SceneRenderHooksRegistered() {
    // Compares addresses, so after null is registered this is false again.
    return sRenderHooks != &sDefaultRenderHooks;
}

SceneGameHooks& GetSceneGameHooks() {
    return *sGameHooks;
}

void SetSceneGameHooks(SceneGameHooks* hooks) {
    // Replaces the previous hooks outright; calls are not chained.
    sGameHooks = hooks ? hooks : &sDefaultGameHooks;
}

#include "game/environment/AfterburnerManager.h"

#include <algorithm>
#include <vector>

namespace {
// Not referenced: a unit removes itself when it is killed.
std::vector<KedoObject*>& Registered() {
    static std::vector<KedoObject*> objects;
    return objects;
}
} // namespace

void AfterburnerManager::AddObject(KedoObject* object) {
    if (object) Registered().push_back(object);
}

void AfterburnerManager::RemoveObject(KedoObject* object) {
    // One entry per registration: a unit whose physics is replaced is registered by both for a time.
    auto& objects = Registered();
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it != objects.end()) objects.erase(it);
}

int AfterburnerManager::GetCount() {
    return int(Registered().size());
}

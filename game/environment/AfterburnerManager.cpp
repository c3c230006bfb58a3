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
    if (!object) return;
    auto& objects = Registered();
    if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
}

void AfterburnerManager::RemoveObject(KedoObject* object) {
    auto& objects = Registered();
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

int AfterburnerManager::GetCount() {
    return int(Registered().size());
}

#include "game/shell/IFGroup.h"

#include <algorithm>

bool IFGroup::Remove(IFObject* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    children.erase(it);
    return true;
}

void IFGroup::Update(float dt, float t) {
    IFObject::Update(dt, t);
    for (IFObject* child : children) child->Update(dt, t);
}

void IFGroup::Render() {
    if (!visible) return;
    for (IFObject* child : children) child->Render();
}

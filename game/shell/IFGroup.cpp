/*
 * Passes updates, drawing and searches on to a list of borrowed child pointers. A child must be
 * removed before it is deleted, or the next pass would follow a dangling pointer.
 */
#include "game/shell/IFGroup.h"

#include <algorithm>

bool IFGroup::Remove(IFObject* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    children.erase(it);
    return true;
}

void IFGroup::Update(float dt, float t) {
    // The group's own effects run first; children are updated even while the group is hidden.
    IFObject::Update(dt, t);
    for (IFObject* child : children) child->Update(dt, t);
}

void IFGroup::Render() {
    if (!visible) return;
    for (IFObject* child : children) child->Render();
}

IFObject* IFGroup::FindObject(unsigned int crc, unsigned short mask, bool exact) const {
    for (IFObject* child : children) {
        const unsigned short type = child->GetType();
        if (child->nameCrc == crc && (exact ? type == mask : (type & mask) != 0)) return child;
        // Bit 1 promises an IFGroup, which the cast below relies on.
        if (type & 1) {
            if (IFObject* found = static_cast<const IFGroup*>(child)->FindObject(crc, mask, exact))
                return found;
        }
    }
    return nullptr;
}

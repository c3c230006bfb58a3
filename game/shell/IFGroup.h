// A widget that keeps child widgets in a list and draws them in order. It does not own them.
#pragma once

#include <vector>

#include "game/shell/IFObject.h"

class IFGroup : public IFObject {
public:
    void Add(IFObject* child) { children.push_back(child); }
    // Unlinks the child without deleting it; false when it is not in the list.
    bool Remove(IFObject* child);
    void Update(float dt, float t) override;
    void Render() override;
    unsigned short GetType() const override { return 1; }
    // The first child, depth first through nested groups, named by the name CRC whose type bits fit
    // the mask: equal to it when exact, else sharing a bit with it. Null when none fits.
    IFObject* FindObject(unsigned int nameCrc, unsigned short mask, bool exact) const;
    const std::vector<IFObject*>& GetChildren() const { return children; }

private:
    std::vector<IFObject*> children;
};

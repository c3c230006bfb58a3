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
    const std::vector<IFObject*>& GetChildren() const { return children; }

private:
    std::vector<IFObject*> children;
};

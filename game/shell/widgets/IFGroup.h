// A group of interface objects: it owns its children, draws the visible ones in the order they
// were appended, and passes entering, leaving, updates, colour, alpha, scaling and moving on to
// them.
#pragma once

#include <vector>

#include "game/shell/widgets/IFObject.h"

class IFGroup : public IFObject {
public:
    explicit IFGroup(unsigned short type = kGroup) : IFObject(type) {}
    // Deletes every child.
    ~IFGroup() override;

    // Every child in order; the group's own visibility and position are not restored.
    void Enter() override;
    void Exit() override;
    // The group's own effects first, then every child's update.
    void Update(float step, float time) override;
    // Every child whose visible flag is set, in order; alpha is not tested here.
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    // The group's, then every child's.
    void SetAlpha(float alpha) override;
    void SetColor(const KedoColorValue& colour) override;
    // Passed to every child; the group's own rectangle does not change.
    void Scale(float sx, float sy) override;
    void Translate(float dx, float dy) override;
    // Builds the group's children (nothing in the base).
    virtual void Init() {}
    // Deletes every child and empties the list.
    virtual void Done();

    // The first child, depth first through nested groups, named so whose type fits the mask: equal
    // to it when exact, else sharing a bit with it. Null when none fits.
    IFObject* FindObject(const char* name, unsigned short typeMask, bool exact) const;
    IFObject* FindObject(unsigned int nameCrc, unsigned short typeMask, bool exact) const;

    // Takes the child, drawn after those appended before it.
    void Add(IFObject* child) { mChildren.push_back(child); }
    // Unlinks the child without deleting it; false when it is not in the list.
    bool Remove(IFObject* child);
    const std::vector<IFObject*>& GetChildren() const { return mChildren; }

    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};

protected:
    std::vector<IFObject*> mChildren;
};

// The search of groups and screens: the first object of the list, depth first into groups, whose
// name CRC is crc and whose type fits the mask (equal when exact, else sharing a bit).
IFObject* IFFindObject(const std::vector<IFObject*>& objects, unsigned int crc, unsigned short typeMask,
                       bool exact);

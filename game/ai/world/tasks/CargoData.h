// The units a carrier holds, as user data of the carrier: four parallel lists, one entry per
// boarded unit in boarding order, giving its class-file name CRC, its own name CRC, its team and
// its handle, so that it can be rebuilt where it is set down. Every flyer carries one; a clone
// starts empty. Header only: the player controller below the unit AI reads it too.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

#include <vector>

class CargoData : public KedoUserData {
public:
    static constexpr unsigned int kUserDataId = CalcLowerCRC("cargo", 0);
    static_assert(kUserDataId == 0x1005DD72u);

    explicit CargoData(KedoObject* owner) : KedoUserData(owner, kUserDataId) {}
    using KedoUserData::CreateClone;
    // Carried units are not copied.
    KedoUserData* CreateClone(KedoObject* owner, bool) override { return new (true) CargoData(owner); }

    int GetCount() const { return int(handles.size()); }

    // The carrier's record, or null; only cargo records are attached under this id.
    static CargoData* Get(const KedoObject* object) {
        return object ? static_cast<CargoData*>(object->GetUserData(kUserDataId)) : nullptr;
    }
    // A unit boards: its entry goes to the back of the four lists.
    void Add(unsigned int className, unsigned int name, int team, int handle) {
        classNames.push_back(className);
        labels.push_back(name);
        teams.push_back(team);
        handles.push_back(handle);
    }
    // Removes the first entry of all four lists; nothing on empty lists (an unchecked pop would
    // corrupt them).
    void Pop() {
        if (handles.empty()) return;
        classNames.erase(classNames.begin());
        labels.erase(labels.begin());
        teams.erase(teams.begin());
        handles.erase(handles.begin());
    }
    void RemoveAll() {
        classNames.clear();
        labels.clear();
        teams.clear();
        handles.clear();
    }

    std::vector<unsigned int> classNames;
    std::vector<unsigned int> labels;
    std::vector<int> teams;
    std::vector<int> handles;
};

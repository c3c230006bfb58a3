// The units a carrier holds, as user data of the carrier: four parallel lists of class-file name
// CRC, label CRC, team number and handle. (Stand-in: the lists as plain vectors.)
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

#include <vector>

class CargoData : public KedoUserData {
public:
    static constexpr unsigned int kUserDataId = CalcLowerCRC("CargoData", 0);
    explicit CargoData(KedoObject* owner) : KedoUserData(owner, kUserDataId) {}
    int GetCount() const { return int(handles.size()); }

    // The carrier's record, or null; only cargo records are attached under this id.
    static CargoData* Get(const KedoObject* object) {
        return object ? static_cast<CargoData*>(object->GetUserData(kUserDataId)) : nullptr;
    }
    // Removes the head entry of all four lists.
    void Pop() {
        if (handles.empty()) return;
        classNames.erase(classNames.begin());
        labels.erase(labels.begin());
        teams.erase(teams.begin());
        handles.erase(handles.begin());
    }

    std::vector<unsigned int> classNames;
    std::vector<unsigned int> labels;
    std::vector<int> teams;
    std::vector<int> handles;
};

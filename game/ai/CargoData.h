// The units a carrier holds, as user data of the carrier. (Stand-in: an empty list.)
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"

class CargoData : public KedoUserData {
public:
    static constexpr unsigned int kUserDataId = CalcLowerCRC("CargoData", 0);
    explicit CargoData(KedoObject* owner) : KedoUserData(owner, kUserDataId) {}
    int GetCount() const { return 0; }
};

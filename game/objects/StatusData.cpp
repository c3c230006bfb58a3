#include "game/objects/StatusData.h"

#include "engine/scene/objects/KedoObject.h"

KEDO_TYPE_DEFINE(StatusData);

KedoUserData* StatusData::CreateClone(KedoObject* owner) {
    auto* copy = new (true) StatusData(*this);
    copy->SetOwner(owner);
    return copy;
}

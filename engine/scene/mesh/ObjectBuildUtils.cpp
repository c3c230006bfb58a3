// Preparing a loaded object tree for drawing.
#include "engine/scene/mesh/ObjectBuildUtils.h"

#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"

void ObjectBuildUtils::InitMesh(KedoObject* object) {
    if (!object) return;
    // The object itself is the last node handled: the loop ends there instead of calling GetNext,
    // which keeps a walk from an inner object off the rest of the tree.
    for (KedoObject* node = static_cast<KedoObject*>(object->GetFirst()); node;
         node = node == object ? nullptr : static_cast<KedoObject*>(node->GetNext())) {
        KedoGeometry* geometry = node->GetGeometry();
        KedoSegmentList* segments = geometry ? geometry->GetSegments() : nullptr;
        if (!segments) continue;
        for (auto* s = segments->GetFirst(); s; s = s->GetNext()) s->GetValue()->InitBuffer();
    }
}

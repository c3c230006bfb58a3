// Preparing a loaded object tree for drawing.
#include "engine/scene/ObjectBuildUtils.h"

#include "engine/scene/KedoGeometry.h"
#include "engine/scene/KedoObject.h"
#include "engine/scene/KedoSegment.h"

// A null object is ignored. The walk starts at GetFirst() and follows GetNext() until it has
// handled object itself, which therefore comes last; nodes without geometry or a segment list are
// passed over.
void ObjectBuildUtils::InitMesh(KedoObject* object) {
    if (!object) return;
    for (KedoObject* node = static_cast<KedoObject*>(object->GetFirst()); node;
         node = node == object ? nullptr : static_cast<KedoObject*>(node->GetNext())) {
        KedoGeometry* geometry = node->GetGeometry();
        KedoSegmentList* segments = geometry ? geometry->GetSegments() : nullptr;
        if (!segments) continue;
        for (auto* s = segments->GetFirst(); s; s = s->GetNext()) s->GetValue()->InitBuffer();
    }
}

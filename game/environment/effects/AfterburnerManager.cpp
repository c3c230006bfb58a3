/*
 * Draws flickering exhaust flames behind registered objects. AddObject searches an object's node
 * tree for exhaust nodes and stores them in a record; Update then sets each burner's state and
 * flame length from the sMotion callback, and Render turns these into scaled cone meshes placed by
 * the node's world matrix. Initialize loads the meshes and keeps the records, while Release drops
 * both. Records hold plain node pointers, so an object has to be removed before its nodes go away.
 */
#include "game/environment/effects/AfterburnerManager.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "game/app/GameWorlds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// Gives null without a visual world or when the mesh is not found; DrawCone then skips that cone.
KedoEntity* LoadCone(const char* name) {
    KedoEntity* mesh = gameVisWorld ? gameVisWorld->GetCachedMesh(name, 1.0f) : nullptr;
    if (!mesh) return nullptr;
    // The cone is placed by the burner's matrix alone.
    if (KedoObject* first = mesh->GetChild()) first->SetObjectMatrix(KedoMatrix());
    return mesh;
}

void Drop(KedoEntity*& mesh) {
    if (mesh) mesh->Release();
    mesh = nullptr;
}

// Scale (sx, sy, sz) and a move of `lift` along z, applied before the node's world matrix.
KedoMatrix ConeMatrix(float sx, float sy, float sz, float lift, const KedoMatrix& world) {
    // The lift sits in the translation row, so the scale does not touch it: with sz = -4 and lift
    // = 0.02, a point at z = 1 lands at -3.98 on the node's z axis.
    KedoMatrix local(KedoVector4(sx, 0, 0, 0), KedoVector4(0, sy, 0, 0), KedoVector4(0, 0, sz, 0),
                     KedoVector4(0, 0, lift, 1));
    return local * world;
}

void DrawCone(KedoEntity* mesh, KedoCamera* camera, const KedoMatrix& m, const KedoColorValue& colour) {
    if (!mesh) return;
    // The colour is a static shared by everything that renders, which is why Render saves it first
    // and restores it at the end.
    KedoCamera::mRenderColor = colour;
    mesh->RenderAll(camera, m, 0x84);
}

// A missing cone is not drawn at all.
bool OnlyDraws(const KedoEntity* mesh) {
    return !mesh || mesh->SubtreeOnlyDraws();
}

} // namespace

// Throttle counts as at least 0.2, so an idling engine keeps a short flame. A flicker from 0 to 1
// shifts the length by -0.2 to 0.2: size 1, throttle 0.1 and flicker 0.5 give about 0.63.
float AfterburnerManager::FlameLength(float size, float throttle, float flicker) {
    return std::max(throttle, 0.2f) * kPi * size + (0.4f * flicker - 0.2f);
}

// For unit vectors this is the cosine between the camera's view and the reversed exhaust axis. At
// 0.5 or less, 60 degrees or more off, the result is 0 and no flare shows.
float AfterburnerManager::FlareFacing(const KedoVector3& exhaustAxis, const KedoVector3& cameraFront) {
    const float f = -DotProduct(exhaustAxis, cameraFront);
    return f > 0.5f ? f : 0.0f;
}

// Visits the node, then its children recursively. Once the record is full, further exhausts are
// passed over.
void AfterburnerManager::FindChildObjects(KedoObject* node, AfterburnerObject* record) {
    if (!node || !record) return;
    if (record->count < kMaxBurners) {
        // Nodes keep only a name CRC, so the text has to be looked up; a name that is not found
        // matches neither prefix.
        const char* name = InvertStrID(node->GetNameCRC());
        const bool orange = name && std::strncmp(name, "exhaust_o", 9) == 0;
        const bool blue = name && std::strncmp(name, "exhaust_b", 9) == 0;
        if (orange || blue) {
            BurnerDef& burner = record->burners[record->count++];
            burner = BurnerDef();
            burner.node = node;
            KedoGeometry* geometry = node->GetGeometry();
            // The bounding sphere's diameter: radius 0.5 gives size 1, and a node without geometry
            // gets 0.
            burner.size = geometry ? 2.0f * geometry->GetSphere().radius : 0.0f;
            if (orange) {
                burner.inner = KedoColorValue{1.0f, 0.9f, 0.5f, 1.0f};
                burner.outer = KedoColorValue{1.0f, 0.5f, 0.0f, 1.0f};
                burner.flare = KedoColorValue{1.0f, 0.9f, 0.4f, 1.0f};
            } else {
                burner.inner = KedoColorValue{0.9f, 0.9f, 1.0f, 1.0f};
                burner.outer = KedoColorValue{0.0f, 0.5f, 1.0f, 1.0f};
                burner.flare = KedoColorValue{0.9f, 0.9f, 1.0f, 1.0f};
                // A blue exhaust's own mesh is hidden: the flame stands in for it.
                KedoSegmentList* segments = geometry ? geometry->GetSegments() : nullptr;
                KedoSegment* first =
                    segments && segments->GetFirst() ? segments->GetFirst()->GetValue() : nullptr;
                if (KedoMaterial* material = first ? first->GetMaterial() : nullptr)
                    material->mColor[3] = 0.0f;
            }
            burner.active = 1;
        }
    }
    for (KedoObject* child = node->GetChild(); child; child = child->GetSibling())
        FindChildObjects(child, record);
}

bool AfterburnerManager::AddObject(KedoObject* object) {
    if (!object || m_numAfterburnerObjects >= kMaxObjects) return false;
    // Starts at the first free slot. An object already registered gets its own slot instead, so
    // its burners are collected afresh without a second record.
    int at = m_numAfterburnerObjects;
    for (int i = 0; i < m_numAfterburnerObjects; ++i)
        if (m_afterburnerObjects[i].object == object) at = i;
    AfterburnerObject& record = m_afterburnerObjects[at];
    record.count = 0;
    FindChildObjects(object, &record);
    // A new object without exhausts leaves the count alone, so the next AddObject reuses this
    // slot.
    if (record.count == 0) return false;
    record.object = object;
    if (at == m_numAfterburnerObjects) ++m_numAfterburnerObjects;
    return true;
}

bool AfterburnerManager::RemoveObject(KedoObject* object) {
    for (int i = 0; i < m_numAfterburnerObjects; ++i) {
        if (m_afterburnerObjects[i].object != object) continue;
        // The last record fills the gap, so order is not kept: removing the first of three moves
        // the third to the front. The vacated slot is then cleared so that no old pointers stay
        // behind.
        m_afterburnerObjects[i] = m_afterburnerObjects[--m_numAfterburnerObjects];
        m_afterburnerObjects[m_numAfterburnerObjects] = AfterburnerObject();
        return true;
    }
    return false;
}

void AfterburnerManager::Initialize() {
    m_enable = true;
    // Craft made while the mission loaded are registered already: only the meshes are renewed.
    Drop(m_outerConeMesh);
    Drop(m_innerConeMesh);
    Drop(m_coneFlareMesh);
    m_outerConeMesh = LoadCone("outercone.msh");
    m_innerConeMesh = LoadCone("innercone.msh");
    m_coneFlareMesh = LoadCone("coneflare.msh");
}

void AfterburnerManager::Release() {
    Drop(m_outerConeMesh);
    Drop(m_innerConeMesh);
    Drop(m_coneFlareMesh);
    // The records point into the mission's craft: none may outlive it.
    for (AfterburnerObject& record : m_afterburnerObjects) record = AfterburnerObject();
    m_numAfterburnerObjects = 0;
}

void AfterburnerManager::Update(float) {
    for (int i = 0; i < m_numAfterburnerObjects; ++i) {
        AfterburnerObject& record = m_afterburnerObjects[i];
        float speed = 0.0f, throttle = 0.0f;
        // Without a callback, or when it returns false, every burner of the object goes out; speed
        // and throttle count only after it succeeds.
        const bool moving = sMotion && sMotion(record.object, speed, throttle) && speed >= 0.001f;
        for (int k = 0; k < record.count; ++k) {
            BurnerDef& burner = record.burners[k];
            burner.active = moving ? 1 : 0;
            // Each burner takes its own random number, so flames on one object flicker
            // independently.
            if (moving) burner.length = FlameLength(burner.size, throttle, KedoRandFloat());
        }
    }
}

void AfterburnerManager::Render(KedoCamera* camera) {
    if (!m_enable || !camera) return;
    const KedoColorValue kept = KedoCamera::mRenderColor;
    const KedoVector3 front = camera->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    // Without drawing, cones that only draw do nothing when walked (and the render colour is put
    // back below); the flare's random draw stays.
    const bool skipCones = !KedoVideo::Drawing() && OnlyDraws(m_outerConeMesh) &&
                           OnlyDraws(m_innerConeMesh) && OnlyDraws(m_coneFlareMesh);
    for (int i = 0; i < m_numAfterburnerObjects; ++i) {
        const AfterburnerObject& record = m_afterburnerObjects[i];
        for (int k = 0; k < record.count; ++k) {
            const BurnerDef& burner = record.burners[k];
            if (!burner.active || !burner.node) continue;
            const KedoMatrix w = burner.node->GetWorldMatrix();
            if (skipCones) {
                // This condition must match the flare test in the drawing path below, or the
                // random sequence would depend on whether frames are drawn.
                if (FlareFacing(w.front, front) > 0.0f) KedoRandFloat();
                continue;
            }
            // The negative length stretches the cone along the node's negative z axis. Outer and
            // inner cone share this matrix and differ only in mesh and colour.
            const KedoMatrix cone = ConeMatrix(burner.size, burner.size, -burner.length, 0.02f, w);
            DrawCone(m_outerConeMesh, camera, cone, burner.outer);
            DrawCone(m_innerConeMesh, camera, cone, burner.inner);
            const float f = FlareFacing(w.front, front);
            if (f > 0.0f) {
                // The flare grows as the exhaust turns towards the camera: size 1 and f = 0.8 with
                // a random value of 0.5 give 2.4.
                const float s = 3.0f * burner.size * f + (0.5f * KedoRandFloat() - 0.25f);
                DrawCone(m_coneFlareMesh, camera, ConeMatrix(s, s, -burner.length, 0.03f, w), burner.flare);
            }
        }
    }
    KedoCamera::mRenderColor = kept;
}

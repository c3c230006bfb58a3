/*
 * Turns a mesh model's scope into the drawing and collision data its pooled props read. Load first
 * gathers names and numbers in whatever order the keys come, and only then fetches the mesh, the
 * sprite and the collision. That order matters: the sink depth needs the final scale, and the
 * collision needs the loaded mesh.
 */
#include "game/environment/terrain/props/PropModelMesh.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/props/PropObjectMesh.h"
#include "game/objects/model/CollisionGeometry.h"
#include "game/objects/model/CollisionGeometryCache.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kFarthest = 1000.0f;
constexpr unsigned int kSpritePull = 0xF0748BBCu;

// The next argument when it is a number, else none (the argument, if any, stays read).
bool OptionalFloat(FScope* key, float& value) {
    const VNode* node = key->NextArgument();
    if (!node) return false;
    if (node->GetAtomicType() == VNode::AT_FPOINT) {
        value = node->GetFloat();
        return true;
    }
    // Whole numbers count too, so a distance may be written as 50 or 50.0.
    if (node->GetAtomicType() == VNode::AT_INTEGER) {
        value = float(node->GetInteger());
        return true;
    }
    return false;
}

// Names longer than the fields they were kept in are refused rather than cut to another name.
bool CopyName(char (&field)[128], const char* text, const char* what) {
    if (std::strlen(text) >= sizeof field) {
        host::os::Report("props: %s name '%.40s...' is longer than %d characters; ignored\n", what, text,
                         int(sizeof field) - 1);
        // An emptied field looks to Load like a key that was not given, so that part of the model
        // is skipped.
        field[0] = 0;
        return false;
    }
    std::snprintf(field, sizeof field, "%s", text);
    return true;
}

} // namespace

PropModelMesh::~PropModelMesh() {
    if (mMesh) mMesh->Release();
    if (mSprite) mSprite->Release();
}

PropObject* PropModelMesh::CreateObject(float x, float z, float yaw) {
    return PropObjectMesh::Take(this, x, z, yaw);
}

bool PropModelMesh::Load(FScope* scope) {
    char file[128] = {};
    char texture[128] = {};
    char collision[128] = {};
    float spriteWidth = 1.0f, spriteHeight = 1.0f;
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case CalcLowerCRC("File", 0): {
            CopyName(file, key->NextArgString(), "mesh");
            // Without a number the mesh distance is 1000, and larger values are cut to that.
            float d = kFarthest;
            OptionalFloat(key, d);
            mMeshDist = std::min(d, kFarthest);
            break;
        }
        case CalcLowerCRC("Texture", 0): {
            CopyName(texture, key->NextArgString(), "sprite texture");
            float v[3];
            int n = 0;
            while (n < 3 && OptionalFloat(key, v[n])) ++n;
            // The meaning of the numbers depends on how many there are: "2 50" is a sprite 2 by 2
            // drawn up to 50, while "3 2 50" is 3 high and 2 wide. The height of -1 stands for
            // "not given" and takes the width.
            float width = 1.0f, height = -1.0f, distance = kFarthest;
            if (n == 1) width = v[0];
            if (n == 2) width = v[0], distance = v[1];
            if (n == 3) height = v[0], width = v[1], distance = v[2];
            spriteWidth = width;
            spriteHeight = height < 0.0f ? width : height;
            mSpriteDist = std::min(distance, kFarthest);
            break;
        }
        case kSpritePull:
            mSpritePull = key->NextArgFloat();
            break;
        case CalcLowerCRC("Scale", 0):
            mScale = key->NextArgFloat();
            break;
        case CalcLowerCRC("Collision", 0):
            CopyName(collision, key->NextArgString(), "collision");
            break;
        case CalcLowerCRC("Halo", 0): {
            mHaloSize = key->NextArgFloat();
            const int r = key->NextArgInteger(), g = key->NextArgInteger(), b = key->NextArgInteger();
            mHaloColor = KedoColor(uint8_t(r), uint8_t(g), uint8_t(b), 255);
            float height = 0.0f;
            OptionalFloat(key, height);
            mHaloHeight = height;
            break;
        }
        default:
            LoadCommonKey(key);
            break;
        }
    }

    if (file[0]) {
        // Replaces whatever the "MaxDist" key set. The factor matches the end of the fade in
        // PropObjectMesh::MeshAlpha: a mesh distance of 100 gives 145, to which the scaled w of
        // the mesh's dimensions is added below.
        mMaxDist = 1.45f * mMeshDist;
        mMesh = gameVisWorld ? gameVisWorld->UseMeshItem(file, nullptr, 1.0f, true) : nullptr;
        if (mMesh) {
            // PropObjectMesh::Setup lowers the prop by this depth: a first child at height 0.5
            // with scale 2 sinks it by 1. A mesh without children keeps the depth it had.
            if (const KedoObject* first = mMesh->GetChild()) mSinkDepth = mScale * first->GetPosition().y;
            mMaxDist += mScale * mMesh->GetDimensions().w;
        } else {
            host::os::Report("props: mesh '%s' did not load\n", file);
        }
    }
    if (texture[0]) {
        if (!file[0]) {
            // With -1, SpriteAlpha's near limit falls below zero, so the sprite shows from
            // distance 0 and has no fade-in.
            mMeshDist = -1.0f;
            // A negative sink lifts the prop: width 2 at scale 1 raises it by 1.
            mSinkDepth = -0.5f * spriteWidth * mScale;
        }
        // With a texture the sprite's distance sets the reach, even when a mesh has just set its
        // own.
        mMaxDist = mSpriteDist;
        if (KedoCamera::mVideo)
            mSprite = KedoSpriteCache::GetCache(KedoCamera::mVideo, texture, spriteWidth, spriteHeight);
        if (mSprite) mSprite->SetAsSimpleSprite();
    }
    // Collision needs the mesh itself, since both the geometry request and the bounding sphere
    // below are built from it.
    if (collision[0] && file[0] && mMesh) {
        if (KedoFile::FindCookie(collision) < 0) {
            host::os::Report("props: collision '%s' is not on the disc\n", collision);
        } else {
            CollisionGeometryInfo info{mScale, mMesh};
            CollisionGeometry* geometry = CollisionGeometryCache::Get()->UseItem(collision, &info);
            // A file that could not be read has been reported; the prop stands without collision.
            if (geometry && !geometry->Loaded()) {
                geometry->Release();
                geometry = nullptr;
            }
            if (geometry) {
                auto* poly = new (false) KedoPolyCollision(nullptr);
                poly->SetName("Mesh");
                const KedoVector4& dims = mMesh->GetDimensions();
                KedoSphere sphere;
                sphere = mMesh->GetObjectMatrix();
                sphere.size = KedoVector3(dims.x, dims.y, dims.z);
                // The radius is the length of the size vector: sizes 3, 4 and 12 give 13.
                sphere.radius = std::sqrt(dims.x * dims.x + dims.y * dims.y + dims.z * dims.z);
                poly->SetSphere(sphere);
                poly->AttachSoup(geometry);
                geometry->Release();
                if (mCollision) mCollision->Release();
                // The new shape's own reference passes to the model, whose base destructor
                // releases it.
                mCollision = poly;
            }
        }
    }
    // Either one is enough: a model whose mesh failed to load still stands if its sprite was
    // found.
    return mMesh || mSprite;
}

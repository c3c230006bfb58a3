// Benchmarks only: a demo unit class with its mesh, skeleton and cycles on a disc of its own, both
// worlds over flat ground 8 km wide whose top is at height 0, and units of the class built on it
// with their controls set; and AI-driven units put together part by part, without a class file.
#pragma once

#include "bench/BenchBodies.h"
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "game/ai/AiData.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The class file Data/odf/<odf>.odf and the mesh stem's ".gcm" and ".anm" at the disc's root, the
// class file naming them there.
inline void PutDemoUnit(BenchDisc& disc, const char* stem, const char* odf) {
    for (const char* ext : {".gcm", ".anm"}) {
        const std::string bytes = DemoFile((std::string("Meshes/") + stem + ext).c_str());
        disc.Put(std::string(stem) + ext, bytes.data(), bytes.size());
    }
    std::string text = DemoFile((std::string("Data/odf/") + odf + ".odf").c_str());
    const std::string folder = "\"Meshes/";
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
        text.erase(at + 1, 7);
    disc.Put(std::string(odf) + ".odf", text.data(), text.size());
}

// A mesh of the demo disc's Meshes folder at the disc's root, where a class file names it.
inline void PutDemoMesh(BenchDisc& disc, const char* file) {
    const std::string bytes = DemoFile((std::string("Meshes/") + file).c_str());
    disc.Put(file, bytes.data(), bytes.size());
}

// What the demo hover craft's class names beside its own mesh: its debris mesh and its hulk's class
// and mesh, so that reading a class made from it finds everything it asks for.
inline BenchDisc& WithHoverParts(BenchDisc& disc) {
    for (const char* mesh : {"hover_chunk.gcm", "buggy_damaged.gcm"}) PutDemoMesh(disc, mesh);
    std::string hulk = DemoFile("Data/odf/hover_hulk.odf");
    for (size_t at = hulk.find("\"Meshes/"); at != std::string::npos; at = hulk.find("\"Meshes/"))
        hulk.erase(at + 1, 7);
    disc.Put("hover_hulk.odf", hulk.data(), hulk.size());
    return disc;
}

// The camera sits at `camera`, so that the units near the middle are stepped at full priority.
template <class Class, class Body>
struct DemoUnitWorld {
    DemoUnitWorld(BenchDisc& disc, const char* stem, const char* odf, const KedoVector3& camera)
        : worlds((PutDemoUnit(disc, stem, odf), disc)) {
        gameVisWorld->GetCurrentCamera()->SetPosition(camera);
        ground = new (true) GameObject(nullptr);
        ground->SetDimensions(KedoVector4(4000.0f, 1.0f, 4000.0f, 4000.0f));
        ground->SetPosition(KedoVector3(0.0f, -1.0f, 0.0f));
        auto* body = new (true) KedoTransform(ground);
        body->SetFlags(KedoTransform::kCollidable);
        AttachBodyAndSphere(ground, body, KedoVector3(4000.0f, 1.0f, 4000.0f), 5657.0f);
        PhysicsManager::Get()->Add(ground);
        cls = KedoCast<Class>(GameObjectClass::Find(odf));
        if (!cls) std::abort();
    }
    ~DemoUnitWorld() {
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : units) o->Release();
        ground->Release();
        ClassLoader::GetLoader()->Flush();
    }
    Body* Add(const KedoVector3& position, float throttle, float steer) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        GameObject* unit = cls->Build(desc);
        if (!unit) std::abort();
        units.push_back(unit);
        auto* physics = KedoCast<Body>(unit->GetTransform());
        physics->GetInputPort().Push(0, throttle);
        physics->GetInputPort().Push(3, steer);
        return physics;
    }

    BenchWorlds worlds;
    GameObject* ground = nullptr;
    Class* cls = nullptr;
    std::vector<GameObject*> units;
};

// A unit on `team` with an AI record, linked as its AI data.
inline GameObject* BenchAiUnit(int team, unsigned int seq, const KedoVector3& position) {
    auto* o = new (true) GameObject(nullptr);
    o->SetTeam(team);
    o->SetSeqNo(seq);
    o->SetPosition(position);
    auto* ai = new (true) Rv_AiData(o);
    o->AttachUserData(ai);
    o->aiData = ai;
    ai->Release();
    return o;
}

// Gives `o` the class `cls`, a physics (its mass from the unit's dimensions, so those are set
// first), status data of 100 hull and a unit controller, which it returns.
inline Rv_Controller* FitBenchAiUnit(GameObject* o, const GameObjectClass& cls) {
    o->SetClass(const_cast<GameObjectClass*>(&cls));
    auto* physics = new (true) Physics(o, KedoRigidBodyDesc{1.0f}, cls);
    o->AttachTransform(physics);
    physics->Release();
    auto* status = new (true) StatusData(o);
    status->hull = status->maxHull = 100.0f;
    o->AttachUserData(status);
    status->Release();
    auto* controller = new (true) Rv_Controller(o, 1);
    o->AttachUserData(controller);
    controller->Release();
    return controller;
}

// Puts `o` in the simulation world's object list and under the physics manager.
inline void RegisterBenchUnit(GameObject* o) {
    gameSimWorld->GetObjectList().Add(o);
    PhysicsManager::Get()->Add(o);
}

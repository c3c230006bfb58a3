/*
 * Ties a controller to the object it steers and keeps its output ports twice: in a tree keyed by
 * id for lookup, and in a flat list for walking. Binding a port takes a reference on the port's
 * owner, and rebinding, Kill or destruction gives it back. The second half is a registry of named
 * factories, which builds controllers by name and holds one reference on each registered factory
 * until Flush.
 */
#include "game/app/Controller.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/objects/KedoObject.h"
#include "game/app/FactoryRegistry.h"

KEDO_TYPE_DEFINE(Controller);

Controller::Controller(KedoObject* obj)
    : KedoUserData(obj, kUserDataId), object(obj),
      port(this, obj, PORT_CONTROLLER, MessagePort::kDefaultCapacity) {}

// A clone takes over only the name CRC: its port starts empty and no outputs are bound.
Controller::Controller(const Controller& other, KedoObject* obj)
    : KedoUserData(obj, other.GetNameCRC()), object(obj),
      port(this, obj, PORT_CONTROLLER, MessagePort::kDefaultCapacity) {}

Controller::~Controller() {
    ReleaseOutputs();
    port.Flush();
}

KedoUserData* Controller::CreateClone(KedoObject* owner, bool) {
    return new (true) Controller(*this, owner);
}

void Controller::ReleaseOutputs() {
    // The list goes first because its pointers may dangle once owners are released. The owner is
    // read before its node is removed, and released last.
    outputList.clear();
    while (MessagePortList::KedoTreeNode* node = outputs.GetFirst()) {
        KedoUnknown* owner = node->GetValue()->GetOwner();
        outputs.Remove(node);
        if (owner) owner->Release();
    }
}

void Controller::ListOutputs() {
    outputList.clear();
    for (auto* node = outputs.GetFirst(); node; node = node->Next()) outputList.push_back(node->GetValue());
}

void Controller::Kill() {
    // Dropping the references here means a killed controller that is still held no longer keeps
    // port owners alive.
    ReleaseOutputs();
    KedoUserData::Kill();
}

void Controller::Reset() {
    port.Flush();
}

void Controller::SetOutputPort(MessagePort* newPort, unsigned int id) {
    if (!newPort) return;
    // The new owner gains its reference before the old one loses its own, so rebinding a port of
    // the same owner cannot destroy it midway.
    if (KedoUnknown* owner = newPort->GetOwner()) owner->AddRef();
    if (MessagePortList::KedoTreeNode* node = outputs.Find(id)) {
        if (KedoUnknown* old = node->GetValue()->GetOwner()) old->Release();
        node->GetValue() = newPort;
    } else {
        outputs.Insert(newPort, id);
    }
    ListOutputs();
}

MessagePort* Controller::GetOutputPort(unsigned int id) const {
    MessagePortList::KedoTreeNode* node = outputs.Find(id);
    return node ? node->GetValue() : nullptr;
}

namespace {

// The registry of controller factories, by name CRC. Factories live until Flush.
constinit FactoryRegistry<ControllerWrapper, 64> gFactories("controller loader");

} // namespace

ControllerWrapper::ControllerWrapper(const char* name) {
    SetName(name);
    if (gFactories.Add(CalcStrCRC(name, 0), this, name)) AddRef(); // the loader's reference
}

ControllerWrapper::~ControllerWrapper() {
    gFactories.Remove(this);
}

Controller* ControllerWrapper::Build(GameObject*, const CraftAiParams*) {
    return nullptr;
}

ControllerWrapper* ControllerLoader::Find(const char* name) {
    return gFactories.Find(CalcStrCRC(name, 0));
}

Controller* ControllerLoader::FindItem(const char* name, GameObject* object, const CraftAiParams* ai) {
    ControllerWrapper* factory = Find(name);
    if (!factory) {
        auto* made = new ControllerWrapper(name);
        // Looking the name up again covers a refused registration: the release below then drops
        // the only reference, and the result is null.
        factory = Find(name);
        made->Release(); // the loader keeps its own reference
    }
    return factory ? factory->Build(object, ai) : nullptr;
}

int ControllerLoader::Count() {
    return gFactories.Count();
}

void ControllerLoader::Flush() {
    while (gFactories.Count() > 0) {
        ControllerWrapper* w = gFactories.At(gFactories.Count() - 1);
        // Unregistering before the release keeps the count falling even when someone else still
        // holds the factory.
        gFactories.Remove(w);
        w->Release();
    }
}

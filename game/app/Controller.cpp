#include "game/app/Controller.h"

#include "engine/core/KedoCRC.h"
#include "engine/scene/KedoObject.h"

KEDO_TYPE_DEFINE(Controller);

Controller::Controller(KedoObject* obj)
    : KedoUserData(obj, kUserDataId), object(obj),
      port(this, obj, PORT_CONTROLLER, MessagePort::kDefaultCapacity) {}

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
    while (MessagePortList::KedoTreeNode* node = outputs.GetFirst()) {
        KedoUnknown* owner = node->GetValue()->GetOwner();
        outputs.Remove(node);
        if (owner) owner->Release();
    }
}

void Controller::Kill() {
    ReleaseOutputs();
    KedoUserData::Kill();
}

void Controller::Reset() {
    port.Flush();
}

void Controller::SetOutputPort(MessagePort* newPort, unsigned int id) {
    if (!newPort) return;
    if (KedoUnknown* owner = newPort->GetOwner()) owner->AddRef();
    if (MessagePortList::KedoTreeNode* node = outputs.Find(id)) {
        if (KedoUnknown* old = node->GetValue()->GetOwner()) old->Release();
        node->GetValue() = newPort;
        return;
    }
    outputs.Insert(newPort, id);
}

MessagePort* Controller::GetOutputPort(unsigned int id) const {
    MessagePortList::KedoTreeNode* node = outputs.Find(id);
    return node ? node->GetValue() : nullptr;
}

namespace {

// The registry of controller factories, by name CRC. Factories live until Flush.
struct Factory {
    unsigned int crc;
    ControllerWrapper* wrapper;
};
constexpr int kMaxFactories = 64;
Factory gFactories[kMaxFactories];
int gFactoryCount = 0;

ControllerWrapper* FindFactory(unsigned int crc) {
    for (int i = 0; i < gFactoryCount; ++i) {
        if (gFactories[i].crc == crc) return gFactories[i].wrapper;
    }
    return nullptr;
}

} // namespace

ControllerWrapper::ControllerWrapper(const char* name) {
    SetName(name);
    unsigned int crc = CalcStrCRC(name, 0);
    if (!FindFactory(crc) && gFactoryCount < kMaxFactories) {
        gFactories[gFactoryCount++] = {crc, this};
        AddRef(); // the loader's reference
    }
}

ControllerWrapper::~ControllerWrapper() {
    for (int i = 0; i < gFactoryCount; ++i) {
        if (gFactories[i].wrapper == this) {
            gFactories[i] = gFactories[--gFactoryCount];
            break;
        }
    }
}

Controller* ControllerWrapper::Build(GameObject*, CraftClass*) {
    return nullptr;
}

ControllerWrapper* ControllerLoader::Find(const char* name) {
    return FindFactory(CalcStrCRC(name, 0));
}

Controller* ControllerLoader::FindItem(const char* name, GameObject* object, CraftClass* cls) {
    ControllerWrapper* factory = Find(name);
    if (!factory) {
        auto* made = new ControllerWrapper(name);
        factory = Find(name);
        made->Release(); // the loader keeps its own reference
    }
    return factory ? factory->Build(object, cls) : nullptr;
}

int ControllerLoader::Count() {
    return gFactoryCount;
}

void ControllerLoader::Flush() {
    while (gFactoryCount > 0) {
        ControllerWrapper* w = gFactories[gFactoryCount - 1].wrapper;
        gFactories[--gFactoryCount] = {};
        w->Release();
    }
}

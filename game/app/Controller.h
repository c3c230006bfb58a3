// The base of everything that steers a unit: user data on the object it steers, with its own input
// port and a table of numbered output ports through which it drives the unit's physics, weapons,
// turrets and subordinate controllers. Controllers are made by named factories.
#pragma once

#include "engine/core/KedoTree.h"
#include "engine/core/KedoUserData.h"
#include "game/app/MessagePort.h"

#include <span>
#include <vector>

struct CraftAiParams;
class GameObject;
class KedoObject;
struct CmdInfo;
class LandingController;

class Controller : public KedoUserData {
public:
    KEDO_TYPE(Controller, KedoUserData)
    // The user-data id every controller is attached under: the CRC of "controller".
    static constexpr unsigned int kUserDataId = 0x088FC317;

    using MessagePortList = KedoSimTree<MessagePort*, unsigned int>;

    explicit Controller(KedoObject* object);
    Controller(const Controller& other, KedoObject* object);
    ~Controller() override;

    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    void Kill() override;
    void Update(float) override {}
    virtual void Reset();
    // Whether a human player drives the unit: the player's controller says so, every other says no.
    // Lower libraries ask this instead of naming the player's controller.
    virtual bool IsPlayerDriven() const { return false; }
    virtual KedoObject* GetInterest() const { return nullptr; }
    virtual KedoObject* GetTarget() const { return nullptr; }
    virtual void ForceCommand(const CmdInfo&) {}
    virtual void QueueCommand(const CmdInfo&) {}
    virtual void SetCommand(const CmdInfo&) {}
    virtual void SetDefendRange(float) {}
    virtual void SetPatrolRange(float) {}
    virtual bool IsCurCmd(const char*) const { return false; }
    virtual void SetLandingController(LandingController*) {}
    virtual LandingController* GetLandingController() { return nullptr; }

    // Binds the port under the id; a port already bound there has its owner's reference returned.
    // Holds one reference on the new port's owner (not on the port).
    void SetOutputPort(MessagePort* port, unsigned int id);
    MessagePort* GetOutputPort(unsigned int id) const;
    int GetOutputCount() const { return outputs.GetCount(); }
    const MessagePortList& GetOutputs() const { return outputs; }
    // The bound ports in id order, as the tree holds them: what a controller sends its unit's
    // controls through every turn, without walking the tree each time.
    std::span<MessagePort* const> GetOutputList() const { return outputList; }
    MessagePort& GetPort() { return port; }
    KedoObject* GetObject() const { return object; }

private:
    void ReleaseOutputs();
    void ListOutputs();

    KedoObject* object;
    MessagePort port;
    MessagePortList outputs;
    // Follows outputs: rebuilt whenever a port is bound or the ports are released.
    std::vector<MessagePort*> outputList;
};

// A named factory of one kind of unit controller.
class ControllerWrapper : public KedoSimUnknown {
public:
    // Registers itself in the loader under the name's CRC (a name already there keeps its factory).
    explicit ControllerWrapper(const char* name);
    ~ControllerWrapper() override;
    virtual Controller* Build(GameObject* object, const CraftAiParams* ai);
};

class ControllerLoader {
public:
    // Builds through the factory of that name; a name nobody registered gets a factory that builds
    // nothing, so the result is null.
    static Controller* FindItem(const char* name, GameObject* object, const CraftAiParams* ai);
    static ControllerWrapper* Find(const char* name);
    static int Count();
    // Releases every factory (program end).
    static void Flush();
};

// A registry of the controllers of one kind attached to objects, keyed by the controller.
template <class T>
class ControllerClassInternal {
public:
    using Tree = KedoSimTree<T*, uintptr_t>;

    ControllerClassInternal() = default;
    virtual ~ControllerClassInternal() { RemoveEveryController(); }
    ControllerClassInternal(const ControllerClassInternal&) = delete;
    ControllerClassInternal& operator=(const ControllerClassInternal&) = delete;

    virtual void Add(KedoObject* object);
    virtual void Remove(KedoObject* object);
    virtual void Initialize() {}
    virtual void Cleanup() { RemoveEveryController(); }
    virtual void Update(float dt);

    int GetCount() const { return tree.GetCount(); }

protected:
    void RemoveEveryController();
    void RemoveNode(typename Tree::KedoTreeNode* node);
    Tree tree;
};

// The console driver's data for a render descriptor, one kind per way of holding it: easy
// (interleaved vertex buffer, optionally a display list), fast (a display list of quantised arrays),
// skin (quantised arrays skinned each frame) and reflection (float arrays with environment
// coordinates). Every cooky lives in a node of its kind's list, so the driver can reach all cookies
// of a kind; releasing a cooky unlinks it and frees it once its node's count drops to 0.
#pragma once

#include <cstdint>

#include "engine/render/KedoRenderDescriptor.h"

class gcBuffer;
class gcCamera;

class gcRenderDescriptorCooky : public KedoRenderDescriptorCooky {
public:
    enum Kind : uint8_t { kEasy, kFast, kSkin, kReflection };

    explicit gcRenderDescriptorCooky(Kind k) : kind(k) {}
    ~gcRenderDescriptorCooky() override;
    virtual void Render(const KedoRenderDescriptor& d, gcCamera* camera) = 0;

    const Kind kind;
    uint8_t dynamic = 0;
    gcBuffer* indexBuffer = nullptr;
    gcBuffer* vertexBuffer = nullptr;
    // Bytes the two buffers were made with: a later lock that needs more makes them again.
    uint32_t indexBytes = 0;
    uint32_t vertexBytes = 0;
};

// Replaces *slot with buffer (which may be null), releasing the earlier one.
void gcSetBuffer(gcBuffer*& slot, gcBuffer* buffer);

class easyRenderDescriptorCooky : public gcRenderDescriptorCooky {
public:
    easyRenderDescriptorCooky() : gcRenderDescriptorCooky(kEasy) {}
    ~easyRenderDescriptorCooky() override;
    void Release() override;
    void Render(const KedoRenderDescriptor& d, gcCamera* camera) override;

    uint32_t primitive = 0x90; // hardware primitive
    int primitiveCount = 0;
    int vertexCount = 0;
    int indexCount = 0;
    uint16_t* indices = nullptr;
    void* positions = nullptr;
    void* blend = nullptr;
    void* diffuse = nullptr;
    void* specular = nullptr;
    void* normals = nullptr;
    void* uv0 = nullptr;
    void* uv1 = nullptr;
    gcBuffer* displayList = nullptr;
    void* displayListAddress = nullptr;
    uint32_t displayListSize = 0;
};

class fastRenderDescriptorCooky : public gcRenderDescriptorCooky {
public:
    fastRenderDescriptorCooky() : gcRenderDescriptorCooky(kFast) {}
    ~fastRenderDescriptorCooky() override;
    void Release() override;
    void Render(const KedoRenderDescriptor& d, gcCamera* camera) override;

    gcBuffer* displayList = nullptr;
    void* displayListAddress = nullptr;
    uint32_t displayListSize = 0;
};

class skinRenderDescriptorCooky : public gcRenderDescriptorCooky {
public:
    skinRenderDescriptorCooky() : gcRenderDescriptorCooky(kSkin) {}
    ~skinRenderDescriptorCooky() override;
    void Release() override;
    void Render(const KedoRenderDescriptor& d, gcCamera* camera) override;

    uint32_t primitive = 0x90;
    int primitiveCount = 0;
    int indexCount = 0;
    uint8_t rebuild = 1; // positions are skinned again before the next draw
    float origin[3] = {0.0f, 0.0f, 0.0f};
    int16_t* skinnedPositions = nullptr;
    gcBuffer* indexList = nullptr;
    void* indexListAddress = nullptr;
    uint32_t indexListSize = 0;
    int positionCount = 0;
    void* blend = nullptr;
    float* floatPositions = nullptr;
    void* normals = nullptr;
    void* diffuse = nullptr;
    void* specular = nullptr;
    void* uv0 = nullptr;
    void* uv1 = nullptr;
    uint8_t indexType[6] = {};
    uint8_t normalType = 0, textureType = 0, normalFraction = 0, textureFraction = 0;
    // Fraction bits of this frame's skinned positions, chosen from their extent so that no
    // position saturates.
    uint8_t positionFraction = 11;
    // This frame's skinned positions (kept until the next rebuild).
    gcBuffer* skinnedBuffer = nullptr;
};

class reflectionRenderDescriptorCooky : public gcRenderDescriptorCooky {
public:
    reflectionRenderDescriptorCooky() : gcRenderDescriptorCooky(kReflection) {}
    ~reflectionRenderDescriptorCooky() override;
    void Release() override;
    void Render(const KedoRenderDescriptor& d, gcCamera* camera) override;

    gcBuffer* displayList = nullptr;
    gcBuffer* positionIndexBuffer = nullptr;
    gcBuffer* normalIndexBuffer = nullptr;
    void* displayListAddress = nullptr;
    uint32_t displayListSize = 0;
    float* floatPositions = nullptr;
    float* floatNormals = nullptr;
    float* envCoords = nullptr;
    uint16_t* positionIndices = nullptr;
    uint16_t* normalIndices = nullptr;
    int indexCount = 0;    // entries of the two index lists
    int positionCount = 0; // entries of the position and environment-coordinate arrays
    int normalCount = 0;
};

easyRenderDescriptorCooky* CreateEasyCooky();
fastRenderDescriptorCooky* CreateFastCooky();
reflectionRenderDescriptorCooky* CreateReflectionCooky();
skinRenderDescriptorCooky* CreateSkinCooky();

// The list of one kind of cooky, in creation order. A node holds a count; Release of a cooky drops
// one and unlinks the node; the cooky is destroyed when the count reaches 0.
template <typename Cooky>
struct gcCookyList {
    // Every cooky of the kind is made inside a node.
    struct Node : Cooky {
        Node* prev = nullptr;
        Node* next = nullptr;
        int refs = 1;
        bool linked = false;
    };
    Node* head = nullptr;
    Node* tail = nullptr;
    int count = 0;

    // At program exit the list destroys every cooky still in it; descriptors destroyed later (static
    // ones) find their cooky gone and release nothing.
    ~gcCookyList() {
        Clear();
        sGone = true;
    }
    static inline bool sGone = false;
    Cooky* Append();
    // Unlinks the cooky's node and drops its count.
    void Release(Cooky* cooky);
    // One more count on the cooky's node.
    static void AddRef(Cooky* cooky) { ++NodeOf(cooky)->refs; }
    // Destroys every node still linked.
    void Clear();
    static Node* NodeOf(Cooky* cooky) { return static_cast<Node*>(cooky); }
};

gcCookyList<easyRenderDescriptorCooky>& EasyRenderDescriptorCookies();
gcCookyList<fastRenderDescriptorCooky>& RenderDescriptorCookies();
gcCookyList<reflectionRenderDescriptorCooky>& ReflectionRenderDescriptorCookies();
gcCookyList<skinRenderDescriptorCooky>& SkinRenderDescriptorCookies();

// Draws from an easy cooky's vertex buffer: indexed (strips split at their markers) or in order.
// While a display list is being recorded (`recording`) the indices go through the vertex writers;
// otherwise they are handed to the processor as one command buffer.
void RenderIndexedStatic(const KedoRenderDescriptor& d, bool recording);
void RenderDirect(const KedoRenderDescriptor& d);

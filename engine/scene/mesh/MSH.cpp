// The mesh file reader: the file walk, field readers, mesh information and materials. Models,
// geometries and cloth are read in MSHModel.cpp, segments in MSHSegment.cpp, lights in MSHLight.cpp.
//
// Layout (every number little-endian, read with KedoFile's Read32/Read16):
//   "HEDR" container: "SHVO" (4 bytes at 0x0: u32, not 0 when the file has shadow volumes), "MSH2";
//          chunks after "MSH2" go to the context. A file may also begin with "MSH2" itself.
//   "MSH2" container: "SINF", "MATL", "MODL", "LGTP", "LGTS", "LGTI"; others skipped.
//   "SINF" container: "NAME" (the root's name), "BBOX" or "XOBB" (44 bytes: rotation quaternion
//          x, y, z, w at 0x0; centre x, y, z at 0x10; dimensions x, y, z, w at 0x1C).
//   "MATL" 4 bytes at 0x0: u32 count (not used), then child chunks, numbered from 0 whatever their tag.
//   "MATD" container: "NAME"; "DATA" (52 bytes: colour r, g, b, a at 0x0; second colour at 0x10; a
//          third colour at 0x20, not used; parameter at 0x30); "ATRB" (u32 attribute flags);
//          "TEXD" and "TX0D" to "TX9D" (texture name of stage 0 to 9; stages 8 and 9 are not used).
// Names are bodies of text ended by a 0 byte, lower-cased before hashing except the mesh's own name.
#include "engine/scene/mesh/MSH.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStack.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

bool MSH::mHasShadowVolumes = false;

namespace {

// Read32 leaves each word in the console's byte order; this turns it into the host's.
void WordsToHost(void* words, int64_t count) {
    uint8_t* p = static_cast<uint8_t*>(words);
    for (int64_t i = 0; i < count; ++i, p += 4) {
        const uint32_t v = host::os::LoadBE32(p);
        std::memcpy(p, &v, 4);
    }
}

void HalvesToHost(void* halves, int64_t count) {
    uint8_t* p = static_cast<uint8_t*>(halves);
    for (int64_t i = 0; i < count; ++i, p += 2) {
        const uint16_t v = host::os::LoadBE16(p);
        std::memcpy(p, &v, 2);
    }
}

// Four printable characters of a tag, for messages.
struct TagText {
    explicit TagText(uint32_t tag) {
        for (int i = 0; i < 4; ++i) {
            const char c = char(tag >> (8 * i));
            text[i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    char text[5] = {};
};

void LowerCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

KedoMeshContext& PortableContext() {
    static KedoMeshContext context;
    return context;
}

} // namespace

MSH::MaterialCache::~MaterialCache() {
    for (KedoTreeNode* node = this->GetFirst(); node; node = node->Next())
        if (KedoMaterial* material = node->GetValue().material) material->Release();
}

MSH::MSH(KedoFile& file, const char* name, const KedoMeshContext* context, KedoEntity* root)
    : mFile(file), mName(name ? name : "?"), mContext(context), mRoot(root) {}

bool MSH::Save(const char*, KedoObject*) {
    return false;
}

KedoObject* MSH::Load(const char* name, const KedoMeshContext* context) {
    mHasShadowVolumes = false;
    KedoFile file(name, "rb");
    if (file.GetEntry() < 0) return nullptr;
    return Load(file, name, context);
}

namespace {

// Skins bind their envelopes to the bones of the finished tree, cloth its spheres to the nodes they
// ride on (every node, in the tree's walk order). A skin or cloth that cannot bind safely rejects
// the file: its draws would read through missing bones.
bool BindSkinsAndCloth(KedoObject* root, const char* name) {
    for (KedoBaseNode* node = root->GetFirst(); node; node = node->GetNext()) {
        KedoObject* object = KedoCast<KedoObject>(node);
        KedoGeometry* geometry = object ? object->GetGeometry() : nullptr;
        bool bound = true;
        if (KedoSkinGeometry* skin = KedoCast<KedoSkinGeometry>(geometry))
            bound = skin->RemapEnvelops(object);
        else if (KedoClothGeometry* cloth = KedoCast<KedoClothGeometry>(geometry))
            bound = cloth->RemapCollisions(object);
        if (!bound) {
            const char* model = object->GetName();
            host::os::Report("Mesh %s: model \"%s\" cannot bind to the tree\n", name, model ? model : "");
            return false;
        }
    }
    return true;
}

} // namespace

KedoObject* MSH::Load(KedoFile& file, const char* name, const KedoMeshContext* context) {
    mHasShadowVolumes = false;
    if (!context) context = &PortableContext();
    KedoEntity* root = new (false) KedoEntity();
    if (!root) return nullptr;
    MSH reader(file, name, context, root);

    const Chunk whole{0, file.Tell(), file.Size() - file.Tell()};
    bool ok = true;
    int extra = 0;
    uint32_t tag = 0, size = 0;
    if (whole.size >= 8 && reader.Read(whole, tag) && reader.Read(whole, size)) {
        const Chunk top{tag, file.Tell(), int(size)};
        if (tag != MSHTag("HEDR") && tag != MSHTag("MSH2")) {
            ok = reader.Fail(top, "not a mesh file");
        } else if (size > uint32_t(whole.End() - top.start)) {
            ok = reader.Fail(top, "body of %u bytes runs past the end of the file", size);
        } else if (tag == MSHTag("HEDR")) {
            // The walk ends with "MSH2"; what the header holds after it is the context's.
            Chunk c;
            while (ok && reader.NextChild(top, c)) {
                if (c.tag == MSHTag("SHVO")) {
                    uint32_t value = 0;
                    ok = reader.Read(c, value);
                    if (value) mHasShadowVolumes = true;
                } else if (c.tag == MSHTag("MSH2")) {
                    ok = reader.ParseMSH(c);
                    extra = top.End() - c.End();
                    file.SeekCur(c.End() - file.Tell());
                    break;
                }
                file.SeekCur(c.End() - file.Tell());
            }
            ok = ok && !reader.mFailed;
        } else {
            ok = reader.ParseMSH(top);
            file.SeekCur(top.End() - file.Tell());
        }
    }
    // Every way a file that was read fails is reported here: its loader says no more.
    if (ok && !root->GetChild()) ok = reader.Fail(Chunk{0, 0, 0}, "no model");
    if (!ok || !BindSkinsAndCloth(root, name ? name : "?")) {
        root->Release();
        return nullptr;
    }
    // The registry hands the context over as const; the extra blocks are its one stateful hook.
    const_cast<KedoMeshContext*>(context)->ParseExtraBlocks(file, extra, root);
    return root;
}

// ---- Walking and reading ----------------------------------------------------------------------

bool MSH::NextChild(const Chunk& container, Chunk& child) {
    const int left = container.End() - mFile.Tell();
    if (left < 8) {
        // Too short for a chunk header: not a chunk, stepped over.
        if (left > 0) mFile.SeekCur(left);
        return false;
    }
    uint32_t tag = 0, size = 0;
    Read(container, tag);
    Read(container, size);
    child = Chunk{tag, mFile.Tell(), 0};
    if (size > uint32_t(container.End() - child.start)) {
        Fail(child, "body of %u bytes runs past the end of \"%s\"", size, TagText(container.tag).text);
        return false;
    }
    child.size = int(size);
    return true;
}

bool MSH::WalkChildren(const Chunk& container, bool (*handle)(void*, const Chunk&), void* handler) {
    Chunk c;
    while (NextChild(container, c)) {
        if (!handle(handler, c)) return false;
        mFile.SeekCur(c.End() - mFile.Tell());
    }
    return !mFailed;
}

bool MSH::Fail(const Chunk& chunk, const char* format, ...) {
    mFailed = true;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (chunk.tag)
        host::os::Report("Mesh %s: chunk \"%s\" at %d: %s\n", mName, TagText(chunk.tag).text, chunk.start - 8,
                         message);
    else
        host::os::Report("Mesh %s: %s\n", mName, message);
    return false;
}

template <class T>
bool MSH::SetBuffer(const Chunk& chunk, T*& array, int64_t count) {
    // Weights are 16 bytes already; every other array is rounded up to keep the next one aligned.
    const int64_t bytes = (count * int64_t(sizeof(T)) + 15) & ~int64_t(15);
    if (count < 0 || bytes > kScratchBytes - mCursor)
        return Fail(chunk, "%lld elements of %d bytes do not fit the scratch block (%d bytes left)",
                    static_cast<long long>(count), int(sizeof(T)), kScratchBytes - mCursor);
    array = reinterpret_cast<T*>(mBlock + mCursor);
    mCursor += int(bytes);
    return true;
}

template bool MSH::SetBuffer(const Chunk&, float*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, int*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, uint16_t*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoUV*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoColor*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoWeight*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoClothVertexEdge*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoBendEdge*&, int64_t);
template bool MSH::SetBuffer(const Chunk&, KedoClothCollisionVolume*&, int64_t);

bool MSH::Read(const Chunk& chunk, uint32_t& value) {
    uint8_t bytes[4];
    if (int64_t(mFile.Tell()) + 4 > chunk.End()) return Fail(chunk, "body ends inside a field");
    mFile.Read32(bytes, 4, 1);
    value = host::os::LoadBE32(bytes);
    return true;
}

bool MSH::Read(const Chunk& chunk, float& value) {
    uint32_t bits = 0;
    if (!Read(chunk, bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool MSH::ReadWords(const Chunk& chunk, void* words, int64_t count) {
    if (count <= 0) return true;
    if (int64_t(mFile.Tell()) + count * 4 > chunk.End())
        return Fail(chunk, "%lld words run past the end of the body", static_cast<long long>(count));
    mFile.Read32(words, 4, int(count));
    WordsToHost(words, count);
    return true;
}

bool MSH::ReadHalves(const Chunk& chunk, void* halves, int64_t count) {
    if (count <= 0) return true;
    if (int64_t(mFile.Tell()) + count * 2 > chunk.End())
        return Fail(chunk, "%lld 16-bit values run past the end of the body", static_cast<long long>(count));
    mFile.Read16(halves, 2, int(count));
    HalvesToHost(halves, count);
    return true;
}

bool MSH::ReadName(const Chunk& chunk, char* text, unsigned int& id, bool keepCase) {
    const int n = chunk.size < kMaxName ? chunk.size : kMaxName;
    mFile.Read8(text, 1, n);
    const void* end = std::memchr(text, 0, size_t(n));
    if (!end) {
        if (n == kMaxName) return Fail(chunk, "name of %d bytes or more", kMaxName);
        text[n] = 0;
    }
    if (!keepCase) LowerCase(text);
    id = CalcStrCRC(text, 0);
    return true;
}

// ---- Mesh -------------------------------------------------------------------------------------

bool MSH::ParseMSH(const Chunk& chunk) {
    KedoStack<uint8_t> block(kScratchBytes);
    MaterialCache materials;
    mBlock = block.Get();
    mMaterials = &materials;
    char rootName[kMaxName] = {};
    unsigned int rootId = 0;
    const bool ok = ForChildren(chunk, [&](const Chunk& c) {
        switch (c.tag) {
        case MSHTag("SINF"):
            return ForChildren(c, [&](const Chunk& info) {
                if (info.tag == MSHTag("NAME")) return ReadName(info, rootName, rootId, true);
                if (info.tag != MSHTag("BBOX") && info.tag != MSHTag("XOBB")) return true;
                float v[11];
                if (!ReadWords(info, v, 11)) return false;
                mRoot->SetRotation(KedoQuaternion(v[0], v[1], v[2], v[3]));
                mRoot->SetPosition(KedoVector3(v[4], v[5], v[6]));
                mRoot->SetDimensions(KedoVector4(v[7], v[8], v[9], v[10]));
                return true;
            });
        case MSHTag("MATL"):
            return ParseMATL(c);
        case MSHTag("MODL"):
            return ParseMODL(c);
        case MSHTag("LGTP"):
            return ParseLGTP(c);
        case MSHTag("LGTS"):
            return ParseLGTS(c);
        case MSHTag("LGTI"):
            return ParseLGTI(c);
        default:
            return true;
        }
    });
    // The root takes its name only now, so models cannot name it as their parent.
    mRoot->SetName(rootId ? rootName : nullptr);
    mMaterials = nullptr;
    mBlock = nullptr;
    return ok;
}

bool MSH::ParseMATL(const Chunk& chunk) {
    uint32_t count = 0;
    if (!Read(chunk, count)) return false;
    unsigned int index = 0;
    return ForChildren(chunk, [&](const Chunk& c) {
        const unsigned int i = index++;
        if (c.tag != MSHTag("MATD")) return true;
        KedoMaterial* material = nullptr;
        unsigned int nameId = 0;
        if (!ParseMATD(c, material, nameId)) return false;
        if (!material) return true;
        if (!mMaterials->Insert({material, nameId}, i)) material->Release();
        return true;
    });
}

bool MSH::ParseMATD(const Chunk& chunk, KedoMaterial*& material, unsigned int& nameId) {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float second[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float param = 0.0f;
    uint32_t flags = 0;
    char name[kMaxName] = {};
    char textures[10][kMaxName] = {};
    bool hasTexture[10] = {};
    const bool ok = ForChildren(chunk, [&](const Chunk& c) {
        if (c.tag == MSHTag("NAME")) return ReadName(c, name, nameId);
        if (c.tag == MSHTag("ATRB")) return Read(c, flags);
        if (c.tag == MSHTag("DATA")) {
            if (c.size != 52) return true;
            float v[13];
            if (!ReadWords(c, v, 13)) return false;
            std::memcpy(colour, v, sizeof colour);
            std::memcpy(second, v + 4, sizeof second);
            param = v[12];
            return true;
        }
        int stage = -1;
        if (c.tag == MSHTag("TEXD")) stage = 0;
        const int digit = int((c.tag >> 16) & 0xFF) - '0';
        if ((c.tag & 0xFF00FFFFu) == (MSHTag("TX0D") & 0xFF00FFFFu) && digit >= 0 && digit <= 9)
            stage = digit;
        if (stage < 0) return true;
        unsigned int id = 0;
        hasTexture[stage] = true;
        return ReadName(c, textures[stage], id);
    });
    if (!ok) return false;
    const char* names[8];
    for (int i = 0; i < 8; ++i) names[i] = hasTexture[i] ? textures[i] : nullptr;
    material = mContext->GetMaterial(nameId ? name : nullptr, names, flags);
    if (material) {
        std::memcpy(material->mColor, colour, sizeof colour);
        std::memcpy(material->mSecondColor, second, sizeof second);
        material->mParams[4] = param;
    }
    return true;
}

/*
 * Turns configuration scopes and world-file entries into two lists and answers queries on them.
 * ListScopeHandler fills mItemConfigs; LoadItem then matches an entry against that list, takes
 * over the defaults, fetches the mesh and stores the item in mItems. Configurations must therefore
 * be loaded before the items that use them. An item refers to its configuration by index, and the
 * queries go through that index to find names, types and fields.
 */
#include "game/missions/ItemManager.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/GameWorlds.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

// Items keep indices into this list, so entries may be appended but not removed or reordered while
// items exist.
std::vector<ItemConfigDescriptor> ItemManager::mItemConfigs;
std::vector<ItemDescriptor> ItemManager::mItems;

namespace {

constexpr unsigned int kItemDesc = CalcLowerCRC("itemdesc", 0);
constexpr unsigned int kLabel = CalcLowerCRC("label", 0);
constexpr unsigned int kModel = CalcLowerCRC("model", 0);
constexpr unsigned int kScale = CalcLowerCRC("scale", 0);
constexpr unsigned int kUnused = 0x17615FEF; // a value of the file that nothing reads
constexpr unsigned int kType = CalcLowerCRC("type", 0);
constexpr unsigned int kColor = CalcLowerCRC("color", 0);
constexpr unsigned int kField = CalcLowerCRC("field", 0);
constexpr unsigned int kPosition = CalcLowerCRC("position", 0);
constexpr unsigned int kRotation = CalcLowerCRC("rotation", 0);

// Texts longer than their field are cut to fit.
template <std::size_t N>
void CopyText(char (&out)[N], const char* text) {
    std::snprintf(out, N, "%s", text ? text : "");
}

} // namespace

void ItemManager::ListScopeHandler(FScope* scope) {
    if (!scope || scope->GetNameCRC() != kItemDesc) return;
    ItemConfigDescriptor config;
    // The scope's own argument is the name; the settings are nested functions, read afterwards by
    // ItemScopeHandler.
    CopyText(config.name, scope->NextArgString());
    ItemScopeHandler(scope, config);
    mItemConfigs.push_back(std::move(config));
}

// Reads the nested settings in whatever order they come. A repeated setting overwrites the earlier
// one, except field, which adds another field each time.
void ItemManager::ItemScopeHandler(FScope* scope, ItemConfigDescriptor& config) {
    for (float& c : config.color) c = 255.0f;
    while (FScope* entry = scope->NextFunction()) {
        switch (entry->GetNameCRC()) {
        case kLabel:
            CopyText(config.label, entry->NextArgString());
            break;
        case kModel:
            CopyText(config.model, entry->NextArgString());
            break;
        case kScale:
            config.scale = entry->NextArgFloat();
            break;
        case kUnused:
            config.unused = entry->NextArgFloat();
            break;
        case kType:
            config.type = entry->NextArgInteger();
            break;
        case kColor:
            for (float& c : config.color) c = entry->NextArgFloat();
            break;
        case kField: {
            ItemConfigField field;
            CopyText(field.name, entry->NextArgString());
            // The kind has to be read before the default, because it decides whether that argument
            // is taken as text or as a number.
            field.kind = entry->NextArgInteger();
            if (field.kind == ItemConfigField::kText) {
                CopyText(field.defaultText, entry->NextArgString());
            } else {
                // Only 0 and 1 are kinds; any other is taken as a float field.
                if (field.kind != ItemConfigField::kFloat) {
                    host::os::Report("itemdesc.cfg: field '%s' of '%s' has kind %d; read as a number\n",
                                     field.name, config.name, field.kind);
                    field.kind = ItemConfigField::kFloat;
                }
                field.defaultFloat = entry->NextArgFloat();
            }
            config.fields.push_back(field);
            break;
        }
        default:
            break;
        }
    }
}

// Builds one item from its entry. The type key selects the configuration, so it has to come before
// the named fields: values met earlier are passed over, and the type key writes the defaults.
void ItemManager::LoadItem(FScope* entry) {
    if (!entry) return;
    const char* configName = entry->NextArgString();
    ItemDescriptor item;
    const ItemConfigDescriptor* config = nullptr;
    KedoVector3 position(0.0f, 0.0f, 0.0f);
    while (FScope* key = entry->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kType: {
            const int type = key->NextArgInteger();
            // Cleared before the search, so that a second type key matching nothing does not leave
            // the first one's configuration and mesh in place.
            item.config = -1;
            config = nullptr;
            item.mesh = nullptr;
            for (std::size_t i = 0; i < mItemConfigs.size(); ++i) {
                // Name and type must both match; among duplicates the first one loaded wins.
                if (mItemConfigs[i].type != type || std::strcmp(mItemConfigs[i].name, configName) != 0)
                    continue;
                item.config = int(i);
                config = &mItemConfigs[i];
                break;
            }
            if (!config) break;
            // Fields the entry does not give keep the configuration's defaults.
            for (int f = 0; f < ItemDescriptor::kFields && f < int(config->fields.size()); ++f) {
                item.floats[f] = config->fields[std::size_t(f)].defaultFloat;
                CopyText(item.texts[f], config->fields[std::size_t(f)].defaultText);
            }
            // Without a visual world the mesh stays null, and the item is dropped at the end.
            if (gameVisWorld) {
                if (KedoEntity* mesh = gameVisWorld->GetCachedMesh(config->model, config->scale)) {
                    item.mesh = mesh;
                    mesh->Release(); // the cache keeps it
                }
            }
            break;
        }
        case kPosition:
            position.x = key->NextArgFloat();
            position.y = key->NextArgFloat();
            position.z = key->NextArgFloat();
            item.placement.position = KedoVector4(position.x, position.y, position.z, 1.0f);
            break;
        case kRotation: {
            // The file gives w first, while the quaternion's constructor takes it last.
            const float w = key->NextArgFloat();
            const float x = key->NextArgFloat();
            const float y = key->NextArgFloat();
            const float z = key->NextArgFloat();
            // Building the matrix from a rotation replaces the whole placement, so the position
            // read so far is carried over. That lets position and rotation come in either order.
            const KedoVector4 p = item.placement.position;
            item.placement = KedoMatrix(KedoQuaternion(x, y, z, w), KedoVector3(p.x, p.y, p.z));
            break;
        }
        default:
            if (!config) break;
            // Any other key is compared with the field names by lower-case CRC, so case does not
            // matter here. A field called type, position or rotation cannot be set this way, since
            // the cases above take those keys first.
            for (int f = 0; f < ItemDescriptor::kFields && f < int(config->fields.size()); ++f) {
                const ItemConfigField& field = config->fields[std::size_t(f)];
                if (CalcLowerCRC(field.name, 0) != key->GetNameCRC()) continue;
                if (field.kind == ItemConfigField::kText) {
                    CopyText(item.texts[f], key->NextArgString());
                } else {
                    item.floats[f] = key->NextArgFloat();
                }
            }
            break;
        }
    }
    // An entry with no type key, no matching configuration or no mesh is left out, so stored items
    // have both a configuration and a model.
    if (item.mesh) mItems.push_back(item);
}

// Copies matching items in load order and returns how many were written. With three matches and a
// maximum of 2 the first two are copied and 2 is returned; a maximum of zero or less gives 0.
int ItemManager::GetItems(const char* configName, int maximum, ItemDescriptor* out) {
    if (!configName || !out) return 0;
    int written = 0;
    for (const ItemDescriptor& item : mItems) {
        if (written >= maximum) break;
        if (item.config < 0 || item.config >= int(mItemConfigs.size())) continue;
        if (std::strcmp(mItemConfigs[std::size_t(item.config)].name, configName) != 0) continue;
        out[written] = ItemDescriptor{};
        out[written] = item;
        ++written;
    }
    return written;
}

int ItemManager::GetItemType(const ItemDescriptor& item) {
    // The item is a caller's copy that may have outlived the lists, so its index is checked before
    // use.
    if (item.config < 0 || item.config >= int(mItemConfigs.size())) return -1;
    return mItemConfigs[std::size_t(item.config)].type;
}

// Returns the slot in floats and texts that belongs to the named field, or -1. Unlike the matching
// in LoadItem, this comparison is case-sensitive.
int ItemManager::FindField(const ItemDescriptor& item, const char* field) {
    if (!field || item.config < 0 || item.config >= int(mItemConfigs.size())) return -1;
    const ItemConfigDescriptor& config = mItemConfigs[std::size_t(item.config)];
    for (int f = 0; f < ItemDescriptor::kFields && f < int(config.fields.size()); ++f) {
        if (std::strcmp(config.fields[std::size_t(f)].name, field) == 0) return f;
    }
    return -1;
}

// Leaves out untouched when the field is not found. The kind is not checked: a text field yields
// 0, as its float slot is only given the unset default.
bool ItemManager::GetItemFieldFloat(const ItemDescriptor& item, const char* field, float& out) {
    const int f = FindField(item, field);
    if (f < 0) return false;
    out = item.floats[f];
    return true;
}

bool ItemManager::GetItemFieldString(const ItemDescriptor& item, const char* field, int maximum, char* out) {
    const int f = FindField(item, field);
    if (f < 0) return false;
    // With no buffer or no room nothing is copied, but the result still tells whether the field
    // exists.
    if (out && maximum > 0) std::strncpy(out, item.texts[f], std::size_t(maximum));
    return true;
}

void ItemManager::ClearItemLists() {
    // Both lists go together because the items' indices mean nothing without the configurations.
    // The meshes need no release here, since LoadItem gave its references back.
    mItems.clear();
    mItemConfigs.clear();
}

void ItemManager::Release() {
    ClearItemLists();
}

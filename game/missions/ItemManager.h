// The item manager: reads the item configurations of "itemdesc.cfg", reads the world file's item
// entries against them and answers the world loader's queries for the items of a configuration
// and the values of their fields. Configurations and field names asked for by the loader are
// compared as exact text; field entries of an item are matched to the field names case-folded.
#pragma once

#include "game/missions/ItemConfigDescriptor.h"
#include "game/missions/ItemDescriptor.h"

#include <vector>

class FScope;

class ItemManager {
public:
    // The handler of "itemdesc.cfg": an "itemdesc" scope becomes a configuration; others are skipped.
    static void ListScopeHandler(FScope* scope);
    // Reads the entries of a configuration's scope into it.
    static void ItemScopeHandler(FScope* scope, ItemConfigDescriptor& config);
    // Reads one world-file item entry; kept only when its configuration's model was found.
    static void LoadItem(FScope* entry);
    // Copies up to maximum items of the configuration into out, in world-file order; how many.
    static int GetItems(const char* configName, int maximum, ItemDescriptor* out);
    // The type of the item's configuration, -1 without one.
    static int GetItemType(const ItemDescriptor& item);
    // The item's value of the named field (exact name) among the first five; false, out unchanged,
    // when there is no such field.
    static bool GetItemFieldFloat(const ItemDescriptor& item, const char* field, float& out);
    // Copies at most maximum characters, as strncpy does.
    static bool GetItemFieldString(const ItemDescriptor& item, const char* field, int maximum, char* out);
    static void ClearItemLists();
    // PostRun 177.
    static void Release();

    static const std::vector<ItemConfigDescriptor>& GetConfigs() { return mItemConfigs; }
    static int GetItemCount() { return int(mItems.size()); }

private:
    // Index of the named field among the configuration's first five, or -1.
    static int FindField(const ItemDescriptor& item, const char* field);

    static std::vector<ItemConfigDescriptor> mItemConfigs;
    static std::vector<ItemDescriptor> mItems;
};

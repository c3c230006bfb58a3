// Registries of file loaders chosen by the file name's extension: a tree keyed by the name CRC of
// the lower-cased extension, dot included, whose values are rows of loader functions. A registry
// is made on first use from a static table and lives until program exit.
#pragma once

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoTree.h"

namespace InternalResourceLoader {

// Name CRC of the extension, lower-cased; the same key for "GCT" and "gct".
unsigned int ExtensionKey(const char* extension);
// The text from the last "." of the name on, or null when the name has none.
const char* FindExtension(const char* name);

} // namespace InternalResourceLoader

// Record: a row type whose first field `extension` is the extension text with its dot.
template <class Record>
class ResourceLoader : public KedoTree<Record, unsigned int> {
public:
    ResourceLoader() : KedoTree<Record, unsigned int>(KedoAllocator::GetGenericAllocator()) {}
    // A registry that starts out knowing the given loaders.
    template <int N>
    explicit ResourceLoader(const Record (&defaults)[N]) : ResourceLoader() {
        SetDefualtFormats(defaults, N);
    }

    // Inserts a copy of each row under its extension's key, unless the key is already present.
    void SetDefualtFormats(const Record* rows, int count) {
        for (int i = 0; i < count; ++i)
            this->Insert(rows[i], InternalResourceLoader::ExtensionKey(rows[i].extension));
    }

    // The row for an extension (with its dot, any case), or null.
    const Record* FindLoader(const char* extension) const {
        if (!extension) return nullptr;
        auto* node = this->Find(InternalResourceLoader::ExtensionKey(extension));
        return node ? &node->GetValue() : nullptr;
    }
    // The row for the extension of a file name, or null when it has none or none is registered.
    const Record* FindLoaderFor(const char* name) const {
        return FindLoader(InternalResourceLoader::FindExtension(name));
    }
};

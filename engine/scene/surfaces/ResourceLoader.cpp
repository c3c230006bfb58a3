// Keys and extensions of the loader registries.
#include "engine/scene/surfaces/ResourceLoader.h"

#include <cstring>

#include "engine/core/KedoCRC.h"

namespace InternalResourceLoader {

// The name CRC folds case itself, so the key of an extension in capitals is that of its lower-case
// text. It is the pure form: a registry can be made while the engine starts without starting it
// again.
unsigned int ExtensionKey(const char* extension) {
    return CalcLowerCRC(extension, 0);
}

const char* FindExtension(const char* name) {
    return name ? std::strrchr(name, '.') : nullptr;
}

} // namespace InternalResourceLoader

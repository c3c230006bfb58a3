// Named factories of video devices and their registry. A constructor registers itself under the key
// of its driver name; this program sets the registry up and never fills it.
#pragma once

#include "engine/core/KedoCache.h"
#include "engine/core/KedoUnknown.h"

class KedoVideo;

class KedoVideoConstructor : public KedoUnknown {
public:
    // Registers the constructor under the key of its driver name.
    explicit KedoVideoConstructor(const char* driverName);
    // Takes its entry out of the registry when the entry is its own.
    ~KedoVideoConstructor() override;
    KedoVideoConstructor(const KedoVideoConstructor&) = delete;
    KedoVideoConstructor& operator=(const KedoVideoConstructor&) = delete;

    // A new device, or null; the base makes none.
    virtual KedoVideo* CreateVideo(void* handle);

    unsigned int GetKey() const { return mKey; }

    // The name CRC of the driver name's last path component ("\" separates), upper-cased and cut at
    // its first ".": a path, the case and an extension do not change the key.
    static unsigned int MakeKey(const char* driverName);

private:
    unsigned int mKey;
};

namespace InternalVideo {

using VideoCache = KedoCache<KedoVideoConstructor, void*>;

// The registry, made on first use and destroyed at program exit.
VideoCache& VideoCreator();
// Engine start-up step: makes the registry.
void Startup();

} // namespace InternalVideo

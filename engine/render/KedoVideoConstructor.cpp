// The registry of video-driver constructors.
#include "engine/render/KedoVideoConstructor.h"

#include "engine/render/RendererSceneHooks.h"

#include <cctype>
#include <cstring>

#include "engine/core/KedoCRC.h"

KedoVideoConstructor::KedoVideoConstructor(const char* driverName) : mKey(MakeKey(driverName)) {
    InternalVideo::VideoCreator().AddItem(int(mKey), this);
}

KedoVideoConstructor::~KedoVideoConstructor() {
    InternalVideo::VideoCache& registry = InternalVideo::VideoCreator();
    // A second constructor under a key that was already taken was never entered; its end must not
    // take the first one's entry with it.
    if (registry.FindItem(int(mKey)) == this) registry.EvictItem(int(mKey));
}

KedoVideo* KedoVideoConstructor::CreateVideo(void*) {
    return nullptr;
}

unsigned int KedoVideoConstructor::MakeKey(const char* driverName) {
    if (!driverName) driverName = "";
    const char* base = std::strrchr(driverName, '\\');
    base = base ? base + 1 : driverName;
    char token[256];
    std::size_t n = 0;
    for (; base[n] && n < sizeof token - 1; ++n)
        token[n] = char(std::toupper(static_cast<unsigned char>(base[n])));
    token[n] = '\0';
    if (char* dot = std::strchr(token, '.')) *dot = '\0';
    return CalcStrCRC(token, 0);
}

namespace InternalVideo {

VideoCache& VideoCreator() {
    static VideoCache videoCacheLocal("VideoCreator");
    return videoCacheLocal;
}

void Startup() {
    VideoCreator();
    InstallRendererSceneHooks();
}

} // namespace InternalVideo

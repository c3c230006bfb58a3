// The game's mesh context on the headless device, noting whether a file loaded (the extra blocks
// are read only for a file that did), for the tools that load meshes.
#pragma once

#include "engine/render/T4ObjectContext.h"

namespace tooldisc {

class MeshLoadContext : public T4ObjectContext {
public:
    explicit MeshLoadContext(KedoVideo* video) : T4ObjectContext(video, nullptr) {}
    void ParseExtraBlocks(KedoFile& file, int& bytesLeft, KedoObject* root) override {
        loaded = true;
        T4ObjectContext::ParseExtraBlocks(file, bytesLeft, root);
    }
    bool loaded = false;
};

} // namespace tooldisc

// Load batching: forwards the bracket to the three loaders when the setting is on.
#include "platform/loadreport/Batch.h"

#include "engine/core/KedoConfig.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/animation/KedoAnimation.h"

bool Batch::didInit = false;
bool Batch::doBatch = false;

// The setting is read once and kept in doBatch, so a later change to the configuration has no
// effect while didInit stays true.
void Batch::Begin(const char* name) {
    if (!didInit) {
        didInit = true;
        doBatch = GetConfigInt("doBatch", false) != 0;
    }
    if (!doBatch) return;
    if (KedoCamera::mVideo) KedoCamera::mVideo->BeginBatch(name);
    KedoAnimation::BeginBatch(name);
    KedoFile::BeginBatch(name);
}

// Closes in the reverse order of Begin. Before the first Begin doBatch is false, so this does
// nothing.
void Batch::End() {
    if (!doBatch) return;
    KedoFile::EndBatch();
    KedoAnimation::EndBatch();
    if (KedoCamera::mVideo) KedoCamera::mVideo->EndBatch();
}

void Batch::Reset() {}

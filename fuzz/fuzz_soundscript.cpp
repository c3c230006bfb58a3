// The sound script reader over arbitrary bytes: "script.ssc" is the only file of the disc, read by
// the sound engine's Finalize, then every description it kept is turned into a sound and played
// once through samples that need no audio hardware.
#include "engine/core/KedoCRC.h"
#include "fuzz/FuzzDisc.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzEngine : public SoundEngine {
public:
    FuzzEngine() {
        for (int i = 0; i < kListeners; ++i) SetListener(i, new Listener);
    }
    // Every name is a sample, except those starting with 'x' (so missing samples are exercised).
    Sample* CreateSample(const char* name, bool flag) override {
        if (Sample* s = SoundEngine::CreateSample(name, flag)) return s;
        if (!name || name[0] == 'x') return nullptr;
        Sample* s = new Sample(StripName(name));
        if (s && CacheSample(s)) s->AddRef();
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("script.ssc", data, size)) return 0;

    FuzzEngine* engine = new FuzzEngine;
    SoundEngine::sInstance = engine;
    SoundBufferManager::Create();
    engine->Finalize();
    for (int i = 0; i < engine->GetDescCount() && i < 64; ++i) {
        const char* name = InvertCRC(engine->GetDescAt(i)->GetNameCRC());
        Sound* s = SoundEngine::GetSound(name ? name : "", false, (i & 1) != 0);
        if (!s) continue;
        s->PlayInit();
        s->PlayTerm();
        s->Release();
    }
    if (SoundCategory::sRoot) {
        SoundCategory::sRoot->SetTempVolume(3, 0.5f);
        for (int i = 0; i < 4; ++i) engine->Update();
    }
    SoundEngine::Destroy();
    return 0;
}

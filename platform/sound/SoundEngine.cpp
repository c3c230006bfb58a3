/*
 * Reads the sound script, hands out sounds by name and advances buffers, fades, queues and music
 * once per update. Finalize runs the script through ScriptCallback, a static function that finds
 * its engine through sInstance, and so fills the descriptions, the category tree and the ducking
 * record; only afterwards are the record's names resolved to categories. GetSound looks in the
 * sound cache, then among the descriptions, and last builds a description from the bare name.
 * Teardown goes from sounds and queues to the categories, then the descriptions, then the engine
 * itself.
 */
#include "platform/sound/SoundEngine.h"

#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoPlatform.h"
#include "host/os/OS.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundQueue.h"

SoundEngine* SoundEngine::sInstance = nullptr;

namespace {

// Keys of the sound script, by name CRC.
constexpr unsigned int kKeySound = 0xdcc321d2;    // "sound"
constexpr unsigned int kKeyCategory = 0xf4b13fd3; // "category"
constexpr unsigned int kKeyLoad = 0xccb3995f;     // "load"
constexpr unsigned int kKeyDoppler = 0xae418531;  // "dopplerfactor"
constexpr unsigned int kKeyRollOff = 0xea0bf7f0;  // "rollofffactor"
constexpr unsigned int kKeyDampener = 0x35b96780;
// Inside the ducking record.
constexpr unsigned int kKeySource = 0xcec38f14; // "source"
constexpr unsigned int kKeyTarget = 0xd6a8b702; // "target"
constexpr unsigned int kKeyAmount = 0x3e822fcc; // "amount"
constexpr unsigned int kKeyFadeDown = 0xa0a0906f;
constexpr unsigned int kKeyFadeUp = 0xffd97efe;

// Includes may nest, but a script that loads itself would never end, and one that loads a file
// twice at every level would take exponential time: a file being read is not loaded again, and
// nesting and the number of loads per script are bounded.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludes = 256;
int includeDepth = 0;
int includeCount = 0;
// Name CRCs of the files being read, outermost first. Slot 0 is the main script and includeDepth
// is the index of the current file, hence one slot more than the nesting limit.
unsigned int includeStack[kMaxIncludeDepth + 1];

// The caller owns the copy and frees it with delete[]; null becomes an empty string.
char* CopyString(const char* text) {
    if (!text) text = "";
    std::size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Own volume times the own volumes of all ancestors.
float EffectiveVolume(const SoundCategory* c) {
    return c ? c->GetEffectiveVolume() : 1.0f;
}

} // namespace

// ---- Listener ---------------------------------------------------------------------------------

void Listener::SetGeo(const KedoVector3& position, const KedoVector3& front, const KedoVector3& up) {
    mPosition = position;
    mFront = front;
    mUp = up;
}

// ---- VolumeDampener ---------------------------------------------------------------------------

VolumeDampener::VolumeDampener() : sourceName(CopyString("vo")), targetName(CopyString("non-vo")) {}

VolumeDampener::~VolumeDampener() {
    delete[] sourceName;
    delete[] targetName;
    if (source) source->Release();
    if (target) target->Release();
}

void VolumeDampener::SetSourceName(const char* name) {
    delete[] sourceName;
    sourceName = CopyString(name);
}

void VolumeDampener::SetTargetName(const char* name) {
    delete[] targetName;
    targetName = CopyString(name);
}

// True for the source category itself and for anything below it, because FindParent starts at c
// and walks upward. Stays false until Finalize has attached the source.
bool VolumeDampener::IsDampeningSource(SoundCategory* c) const {
    return source && c && c->FindParent(sourceName) == source;
}

// Starts are not counted. A second one keeps the volume saved by the first, so a single Stop
// undoes them all and a further Stop does nothing.
void VolumeDampener::Start() {
    if (target) target->SetTempVolume(fadeDownFrames, duckedVolume);
}

void VolumeDampener::Stop() {
    if (target) target->RestoreVolume(fadeUpFrames);
}

// ---- SoundEngine ------------------------------------------------------------------------------

SoundEngine::SoundEngine() {
    SoundCategory::Create();
}

SoundEngine::~SoundEngine() {
    for (Listener*& listener : mListeners) {
        delete listener;
        listener = nullptr;
    }
    delete mDampener;
    mDampener = nullptr;
    for (SoundQueue* queue : mQueues) queue->Release();
    mQueues.clear();
    // An engine that is not the registered one must leave the pointer to the live engine alone.
    if (sInstance == this) sInstance = nullptr;
}

void SoundEngine::DampenerCallback(FScope* scope) {
    VolumeDampener* d = sInstance ? sInstance->mDampener : nullptr;
    if (!d) return;
    switch (scope->GetNameCRC()) {
    case kKeySource:
        d->SetSourceName(scope->NextArgString());
        break;
    case kKeyTarget:
        d->SetTargetName(scope->NextArgString());
        break;
    case kKeyAmount:
        d->duckedVolume = scope->NextArgFloat();
        break;
    case kKeyFadeDown:
        d->fadeDownFrames = scope->NextArgInteger();
        break;
    case kKeyFadeUp:
        d->fadeUpFrames = scope->NextArgInteger();
        break;
    default:
        break;
    }
}

void SoundEngine::ScriptCallback(FScope* scope) {
    SoundEngine* engine = sInstance;
    if (!engine || !scope) return;
    switch (scope->GetNameCRC()) {
    case kKeySound: {
        const char* name = scope->NextArgString();
        SoundDesc* desc = new SoundDesc(name);
        if (!desc) return;
        desc->ScopeHandler(scope);
        // On success the list takes over the creation reference, so it is released here only when
        // the list refuses the description.
        if (!engine->mDescs.Push(desc)) desc->Release();
        break;
    }
    case kKeyCategory: {
        const char* name = scope->NextArgString();
        float volume = scope->NextArgFloat();
        const char* parentName = scope->NextArgString();
        SoundCategory* parent = SoundCategory::Find(parentName);
        // An unknown parent name falls back to the root, so a script has to declare a parent
        // before its children.
        if (!parent) parent = SoundCategory::sRoot;
        if (!parent) return;
        SoundCategory* category;
        // Matched without regard to case. The category stores the value mMusic has at this moment,
        // so a player set after the script was read is not driven by it.
        if (KedoString::strcmpi(name, "music") == 0)
            category = new SoundCategoryMusic(name, volume, parent, engine->mMusic);
        else
            category = new SoundCategory(name, volume, parent);
        // The parent holds its reference; the creation reference is not kept.
        if (category) category->Release();
        break;
    }
    case kKeyLoad: {
        const char* file = scope->NextArgString();
        const unsigned int crc = CalcLowerCRC(file, 0);
        // Compares with the files still open, not with those already finished: if a loads b, b
        // cannot load a, but the main script may load a twice in a row.
        for (int i = 0; i <= includeDepth; ++i) {
            if (includeStack[i] == crc) {
                host::os::Report("Sound script: \"%s\" is already being read; not loaded again\n", file);
                return;
            }
        }
        if (includeDepth >= kMaxIncludeDepth || includeCount >= kMaxIncludes) {
            host::os::Report("Sound script: \"%s\" not loaded: more than %d nested or %d loaded files\n",
                             file, kMaxIncludeDepth, kMaxIncludes);
            return;
        }
        // Never lowered on return, unlike includeDepth, so it counts the loads of the whole script
        // run; Finalize resets it.
        ++includeCount;
        includeStack[++includeDepth] = crc;
        ProcessConfig(file, ScriptCallback, false);
        --includeDepth;
        break;
    }
    case kKeyDoppler: {
        float factor = scope->NextArgFloat();
        // Reaches the listeners that exist while the script is read; empty slots are skipped.
        for (Listener* listener : engine->mListeners)
            if (listener) listener->SetDopplerFactor(factor);
        break;
    }
    case kKeyRollOff: {
        float factor = scope->NextArgFloat();
        for (Listener* listener : engine->mListeners)
            if (listener) listener->SetRollOffFactor(factor);
        break;
    }
    case kKeyDampener:
        // A later ducking record replaces the earlier one completely: keys it leaves out fall back
        // to the defaults, not to the earlier record's values.
        delete engine->mDampener;
        engine->mDampener = new VolumeDampener;
        ProcessScope(scope, DampenerCallback);
        break;
    default:
        break;
    }
}

void SoundEngine::Finalize() {
    SoundEngine* previous = sInstance;
    sInstance = this; // the script reader reaches the engine through sInstance
    includeDepth = 0;
    includeCount = 0;
    // Entering the main script in slot 0 keeps an included file from loading it again.
    includeStack[0] = CalcLowerCRC("script.ssc", 0);
    ProcessConfig("script.ssc", ScriptCallback, false);
    // An engine registered earlier stays the current one; this engine took its place only while
    // the script was read.
    sInstance = previous ? previous : this;
    if (!mDampener) {
        host::os::Report("Sound script: no ducking record; no sound ducks another\n");
        return;
    }
    SoundCategory* root = SoundCategory::sRoot;
    // Looked up only after the whole script has been read, so the ducking record may stand before
    // the categories it names.
    SoundCategory* source = root ? root->FindChild(mDampener->sourceName) : nullptr;
    SoundCategory* target = root ? root->FindChild(mDampener->targetName) : nullptr;
    if (!source || !target) {
        host::os::Report("Sound script: ducking record names a missing category (\"%s\" -> \"%s\"); "
                         "no sound ducks another\n",
                         mDampener->sourceName, mDampener->targetName);
        // The record stays, but with neither category attached: Start and Stop then do nothing and
        // IsDampeningSource returns false.
        return;
    }
    AttachObject(&mDampener->source, source);
    AttachObject(&mDampener->target, target);
    // A snapshot taken at load time; later volume changes do not reach it. A target at 0.5 under a
    // parent at 0.8 and the root at 1.0 gives 0.4.
    mDampener->effectiveTargetVolume = EffectiveVolume(target);
}

// Each call moves a fade by one step, so fade lengths given in frames count calls of this
// function.
void SoundEngine::Update() {
    SoundBufferManager::Update();
    if (SoundCategory::sRoot) SoundCategory::sRoot->UpdateCategory();
    for (SoundQueue* queue : mQueues) queue->Update();
    if (mMusic) mMusic->Update();
}

// Reduces a path to the bare name that serves as lookup key: "sfx/guns/shot.wav" gives "shot", and
// so does "shot.01.wav", since the first dot ends it. Longer names are cut to kStripBytes - 1
// characters. The result lives in a static buffer that the next call overwrites, so use or copy it
// at once.
const char* SoundEngine::StripName(const char* name) {
    static char buffer[kStripBytes];
    if (!name) name = "";
    const char* start = std::strrchr(name, '/');
    start = start ? start + 1 : name;
    std::size_t n = 0;
    while (start[n] && start[n] != '.' && n < kStripBytes - 1) {
        buffer[n] = start[n];
        ++n;
    }
    buffer[n] = 0;
    return buffer;
}

// Loads nothing: it finds a sample already in the list and adds a reference for the caller, or
// returns null.
Sample* SoundEngine::CreateSample(const char* name, bool) {
    Sample* sample = mSamples.FindCRC(CalcLowerCRC(StripName(name), 0));
    if (sample) sample->AddRef();
    return sample;
}

// The caller receives one reference and must release it. The flag matters only when a new Sound is
// made; a cached one is returned as it is.
Sound* SoundEngine::GetSound(const char* name, bool flag, bool cache) {
    SoundEngine* engine = sInstance;
    if (!engine || !name) return nullptr;
    const unsigned int key = CalcLowerCRC(StripName(name), 0);
    if (Sound* sound = engine->mSounds.FindCRC(key)) {
        sound->AddRef();
        return sound;
    }
    Sound* sound = nullptr;
    if (SoundDesc* desc = engine->mDescs.FindCRC(key)) {
        sound = new Sound(desc, flag);
        if (!sound) return nullptr;
        if (!sound->IsValid()) {
            sound->Release();
            return nullptr;
        }
    } else {
        // Without a script entry the name itself serves as the only sample, with weight 1, so a
        // plain sample can be played without being declared.
        desc = new SoundDesc(name);
        if (!desc) return nullptr;
        const char* names[1] = {name};
        const float weights[1] = {1.0f};
        desc->SetSamples(1, names, weights);
        sound = new Sound(desc, flag);
        if (!sound || !sound->IsValid()) {
            if (sound) sound->Release();
            // Failure drops the new description too, so nothing is left behind for a name that has
            // no sample.
            desc->Release();
            return nullptr;
        }
        // The sound holds its own reference on the description.
        if (!engine->mDescs.Push(desc)) desc->Release();
    }
    // The cache takes over the creation reference, and the caller needs one of its own. Without
    // caching, or when the list refuses the sound, the creation reference goes to the caller.
    if (cache && engine->mSounds.Push(sound)) sound->AddRef();
    return sound;
}

// The engine's list owns the queue. The returned pointer is borrowed and ends with ClearCaches or
// the engine unless the caller adds a reference.
SoundQueue* SoundEngine::CreateQueue() {
    if (!sInstance) return nullptr;
    SoundQueue* queue = new SoundQueue;
    if (queue) sInstance->mQueues.push_back(queue);
    return queue;
}

// Drops sounds, buffers, queues and samples, but keeps the descriptions, the category tree and the
// ducking record, so the script need not be read again.
void SoundEngine::ClearCaches() {
    if (SoundCategory::sRoot) SoundCategory::sRoot->ReleaseCategorySounds();
    SoundBufferManager::Clear();
    for (SoundQueue* queue : mQueues) queue->Release();
    mQueues.clear();
    mSounds.Clear();
    mSamples.Clear();
}

void SoundEngine::ClearSoundCache() {
    if (sInstance) sInstance->ClearCaches();
}

bool SoundEngine::Destroy() {
    SoundEngine* engine = sInstance;
    if (!engine) return false;
    engine->ClearCaches();
    SoundBufferManager::Destroy();
    // The ducking record's categories go before the tree they belong to.
    if (engine->mDampener) {
        if (engine->mDampener->source) engine->mDampener->source->Release();
        if (engine->mDampener->target) engine->mDampener->target->Release();
        // Cleared because the record's destructor, run when the engine is deleted below, would
        // otherwise release both a second time.
        engine->mDampener->source = engine->mDampener->target = nullptr;
    }
    SoundCategory::Destroy();
    engine->mDescs.Clear();
    delete engine;
    sInstance = nullptr;
    return true;
}

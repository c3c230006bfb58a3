/*
 * Keeps started playbacks in two linked lists, active for those given a hardware voice and waiting
 * for the rest. SetupBuffer files a new buffer in one of them. Update, run once a frame, drops
 * waiting buffers that have played out, gives the best of the others a voice, if need be that of
 * the lowest-ranked active buffer, and then updates the active list. A listed buffer carries one
 * reference that belongs to the list and moves with it from list to list. Ranks come from GetPrio,
 * and elapsed time from the clock that Update refreshes.
 */
#include "platform/sound/SoundBuffer.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/KedoTime.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

KEDO_TYPE_DEFINE(SoundBuffer);

SoundBufferManager* SoundBufferManager::mInstance = nullptr;

namespace {

void DefaultRetraceWait() {
    host::vi::WaitForRetrace();
}

SoundBufferManager::RetraceWait retraceWait = DefaultRetraceWait;

// Bit for bit: a nearest distance taken twice from one position is the one taken once.
bool SameBits(const KedoVector3& a, const KedoVector3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

} // namespace

// ---- SoundBuffer ------------------------------------------------------------------------------

SoundBuffer::SoundBuffer(Sound* s, SoundPlayType type) : playType(type), sound(s) {
    if (sound) sound->AddRef();
}

SoundBuffer::~SoundBuffer() {
    if (sound) sound->Release();
}

bool SoundBuffer::Play(float) {
    stopped = false;
    return true;
}

// The stopped flag lets PlayTerm run once per playback; Play clears it for the next.
void SoundBuffer::Stop() {
    if (stopped) return;
    stopped = true;
    if (sound) sound->PlayTerm();
}

void SoundBuffer::Set3DOverride(bool enable) {
    if (enable)
        flags |= k3DOverride;
    else
        flags &= ~uint32_t(k3DOverride);
}

// Elapsed seconds times playbacks per second: 1.5 s into a 2 s sample, whose rate is 0.5, gives
// 0.75. Without a sample the rate is 0, so the result stays 0 however long the buffer lives.
float SoundBuffer::GetPlayedFraction() {
    Sample* sample = sound ? sound->GetChosenSample() : nullptr;
    const float rate = sample ? sample->GetRate() : 0.0f;
    return (SoundBufferManager::GetTime() - startTime) * rate;
}

bool SoundBuffer::Ready() {
    // A stopped buffer has finished, looping or not: a loop ends only this way.
    if (stopped) return true;
    if (looping) return false;
    return GetCompleteVal() > 1.0f;
}

static_assert(SoundEngine::kListeners <= 4, "ListenerPositions holds every listener");

SoundBuffer::ListenerPositions SoundBuffer::ListenerPositions::Gather() {
    ListenerPositions listeners;
    if (SoundEngine* engine = SoundEngine::sInstance) {
        for (int i = 0; i < SoundEngine::kListeners; ++i)
            if (Listener* listener = engine->GetListener(i)) {
                const KedoVector3& at = listener->GetPos();
                bool known = false;
                for (int j = 0; j < listeners.count && !known; ++j) known = SameBits(listeners.at[j], at);
                if (!known) listeners.at[listeners.count++] = at;
            }
    }
    return listeners;
}

// The higher result has the better claim to a voice. Before scaling by priority, a flat sound
// gives 1 minus c squared, so 0.75 halfway through. A positioned one at distance 50 with a range
// of 20 gives -30 at its start and -37.5 halfway through. A looping buffer comes with c = -1,
// which counts as 0, so age does not lower its rank.
float SoundBuffer::GetPrio(const ListenerPositions& listeners, float c) {
    // Returned before the priority is applied, so a small priority cannot lift a finished buffer
    // over the -1000 floor in Update.
    if (c >= 1.0f) return SoundBufferManager::kFinishedPrio;
    const float c2 = c < 0.0f ? 0.0f : c * c;
    float p;
    if (playType == SOUND_3D) {
        float d2 = -1.0f;
        for (int i = 0; i < listeners.count; ++i) {
            const KedoVector3 r = listeners.at[i] - position;
            const float dd = DotProduct(r, r);
            if (d2 < 0.0f || dd < d2) d2 = dd;
        }
        const float d = d2 < 0.0f ? 0.0f : std::sqrt(d2);
        const float x = d - range;
        if (x > 450.0f) return SoundBufferManager::kFinishedPrio;
        // The lesser of -x and -0.2, and -0.2 when x is not a number.
        const float near = -x < -0.2f ? -x : -0.2f;
        p = near * (1.0f + c2);
        if (p < -10000.0f) p = -10000.0f;
    } else {
        p = 1.0f - c2;
    }
    const SoundDesc* desc = sound ? sound->GetDesc() : nullptr;
    return p * (desc ? desc->priority : 1.0f);
}

// ---- SoundBufferManager -----------------------------------------------------------------------

void SoundBufferManager::SetRetraceWait(RetraceWait wait) {
    retraceWait = wait ? wait : DefaultRetraceWait;
}

bool SoundBufferManager::Create() {
    if (mInstance) return false;
    mInstance = new SoundBufferManager;
    // The clock is read here too, so that buffers started before the first Update get a real start
    // time.
    mInstance->time = float(KedoTime::GetSysClock()) / 1000.0f;
    return true;
}

void SoundBufferManager::LinkHead(SoundBuffer*& head, SoundBuffer* b) {
    b->prev = nullptr;
    b->next = head;
    if (head) head->prev = b;
    head = b;
    b->inList = true;
}

// Leaves the reference count alone: the caller either releases the list's reference or passes it
// on by linking the buffer into the other list.
void SoundBufferManager::Unlink(SoundBuffer*& head, SoundBuffer* b) {
    if (b->prev)
        b->prev->next = b->next;
    else if (head == b)
        head = b->next;
    if (b->next) b->next->prev = b->prev;
    b->next = b->prev = nullptr;
    b->inList = false;
}

void SoundBufferManager::ReleaseList(SoundBuffer*& head) {
    while (SoundBuffer* b = head) {
        Unlink(head, b);
        b->Release();
    }
}

// Tries in turn the voice of a finished buffer of the same sound, a free voice, the voice of a
// finished buffer of another sound, and last the waiting list. Whichever way it goes, b ends up
// linked, so the reference taken below has an owner. False means there is no manager or b is null.
bool SoundBufferManager::SetupBuffer(SoundBuffer* b) {
    if (!mInstance || !b) return false;
    if (b->inList) return true;
    SoundBufferManager& m = *mInstance;
    b->AddRef(); // the list's

    SoundBuffer* same = nullptr;
    SoundBuffer* other = nullptr;
    for (SoundBuffer* x = m.active; x; x = x->next) {
        if (x->GetCompleteVal() > 1.0f) {
            if (x->sound == b->sound) {
                same = x;
                break;
            }
            other = x;
        }
    }
    if (same) {
        Unlink(m.active, same);
        const bool taken = b->TakeOverHWBuffer(same);
        same->Release();
        if (taken) {
            LinkHead(m.active, b);
            return true;
        }
    }
    if (b->CreateHWBuffer()) {
        LinkHead(m.active, b);
        return true;
    }
    if (other) {
        other->ReleaseHWBuffer();
        Unlink(m.active, other);
        other->Release();
        if (b->CreateHWBuffer()) {
            LinkHead(m.active, b);
            return true;
        }
    }
    LinkHead(m.waiting, b);
    return true;
}

void SoundBufferManager::Update() {
    if (!mInstance) return;
    SoundBufferManager& m = *mInstance;
    m.time = float(KedoTime::GetSysClock()) / 1000.0f;

    const SoundBuffer::ListenerPositions listeners = SoundBuffer::ListenerPositions::Gather();
    SoundBuffer* best = nullptr;
    float bestPrio = 0.0f;
    for (SoundBuffer* x = m.waiting; x;) {
        SoundBuffer* next = x->next;
        const float complete = x->GetCompleteVal();
        if (complete > 1.0f) {
            Unlink(m.waiting, x);
            x->Release();
        } else {
            const float p = x->GetPrio(listeners, complete);
            // The floor shuts out kFinishedPrio, so a buffer out of earshot gets no voice but
            // stays waiting and can rank again when a listener comes near.
            if (p > -1000.0f && (!best || p > bestPrio)) {
                best = x;
                bestPrio = p;
            }
        }
        x = next;
    }

    if (best) {
        best->AddRef(); // stays alive whatever the steps below release
        bool got = best->CreateHWBuffer();
        if (!got) {
            SoundBuffer* victim = nullptr;
            float lowest = 0.0f;
            for (SoundBuffer* x = m.active; x; x = x->next) {
                const float p = x->GetPrio(listeners);
                if (!victim || p < lowest) {
                    victim = x;
                    lowest = p;
                }
            }
            // The margin lowers the bar for either sign: a best of 1.0 wins if the victim ranks
            // below 0.8, a best of -10 if it ranks below -12. Without it, two buffers of nearly
            // equal rank could swap one voice back and forth from frame to frame.
            const float threshold = bestPrio > 0.0f ? bestPrio * 0.8f : bestPrio * 1.2f;
            if (!victim || threshold > lowest) {
                if (victim) {
                    // The victim takes its list reference along to the waiting list, where it can
                    // win a voice again unless it has played out by then.
                    Unlink(m.active, victim);
                    LinkHead(m.waiting, victim);
                    if (victim->sound == best->sound) {
                        got = best->TakeOverHWBuffer(victim);
                    } else {
                        victim->ReleaseHWBuffer();
                        got = best->CreateHWBuffer();
                    }
                } else {
                    got = best->CreateHWBuffer();
                }
            }
        }
        if (got && best->inList) {
            Unlink(m.waiting, best);
            LinkHead(m.active, best);
            best->SetupParameters(SOUND_DEFERRED);
            // Passing the old start time lets Play see how long the buffer has been waiting.
            best->Play(best->startTime);
        }
        best->Release();
    }

    for (SoundBuffer* x = m.active; x;) {
        SoundBuffer* next = x->next;
        x->AddRef();
        if (!x->Update() && x->inList) {
            Unlink(m.active, x);
            x->ReleaseHWBuffer();
            x->Release();
        }
        // An update may release the buffer after this one (a stream's callbacks); its links are
        // read again from this buffer when it is still listed.
        if (x->inList) next = x->next;
        x->Release();
        x = next;
    }
}

// Finished buffers can still sit in the active list, so those are left out; waiting ones count in
// full.
int SoundBufferManager::ActiveCount() {
    if (!mInstance) return 0;
    int n = 0;
    for (SoundBuffer* x = mInstance->active; x; x = x->next)
        if (!x->Ready()) ++n;
    return n + CountWaiting();
}

int SoundBufferManager::CountActive() {
    int n = 0;
    for (SoundBuffer* x = GetActiveHead(); x; x = x->next) ++n;
    return n;
}

int SoundBufferManager::CountWaiting() {
    int n = 0;
    for (SoundBuffer* x = GetWaitingHead(); x; x = x->next) ++n;
    return n;
}

// Drops the lists' references without stopping anything first; a buffer that someone else still
// holds lives on unlisted.
void SoundBufferManager::Clear() {
    if (!mInstance) return;
    ReleaseList(mInstance->active);
    ReleaseList(mInstance->waiting);
}

// Transfers in flight get up to 120 retraces, about two seconds at 60 Hz, to complete before the
// voices go. The waiting list is not touched.
void SoundBufferManager::ForciblyDeleteAllBuffers() {
    if (!mInstance) return;
    int waited = 0;
    while (mInstance->pendingTransfers > 0 && waited < kForcedDeleteRetraces) {
        retraceWait();
        ++waited;
    }
    if (mInstance->pendingTransfers > 0)
        host::os::Report("ForciblyDeleteAllBuffers() FAILED!!!!! continuing... \n");
    // Every active buffer is stopped and loses its voice; the list's reference goes. A buffer that
    // a controller still holds stays alive, stopped and voiceless, so the controller never points
    // at freed memory.
    while (SoundBuffer* b = mInstance->active) {
        Unlink(mInstance->active, b);
        b->Stop();
        b->ReleaseHWBuffer();
        b->Release();
    }
}

bool SoundBufferManager::Destroy() {
    if (!mInstance) return false;
    Clear();
    delete mInstance;
    mInstance = nullptr;
    return true;
}

// The input journal and the sync values: every raw input that can differ between runs and the
// chosen game values of a turn pass through here, to be recorded, played back or checksummed.
#pragma once

#include <cstdint>

// A byte stream behind the journal or the value stream. The journal owns a stream handed to it
// and deletes it when the stream stops being good or the recording is closed.
class KedoJournalStream {
public:
    virtual ~KedoJournalStream() = default;
    virtual bool IsGood() const = 0;
    virtual void Write(const void* data, int size) = 0;
    virtual void Read(void* data, int size) = 0;
};

class KedoJournal {
public:
    // Recording: the value goes to the stream. Playback: the recorded value replaces it. Either
    // way (and with no stream) the value is then passed on as an unchecked sync value.
    static void Record(int& value);
    // The same for a block of bytes, without the sync-value pass.
    static void Record(void* data, int size);
    // True when recording or when no journal is open.
    static bool NotPlaying();

    // Nothing in the engine opens a journal; whoever offers recording or playback hands the
    // stream over here (ownership passes to the journal). Null closes the journal.
    static void SetStream(KedoJournalStream* stream, bool record);
};

class KedoValue {
public:
    // What a sync value takes part in.
    enum Type : int32_t {
        kNever = 0,     // never reaches the value stream
        kTurn = 1,      // checksummed; not streamed during the prediction pass
        kTurnExtra = 2, // as kTurn
        kUnchecked = 3, // streamed, never checksummed
    };

    // Unless the type is kUnchecked, folds the value into the running checksum, then passes it to
    // the value stream by the type rules.
    static void Record(int value, Type type);
    static void Record(unsigned int value, Type type) { Record(static_cast<int>(value), type); }
    static void Record(float value, Type type);
    static int GetCheckSum();
    static void SetCheckSum(int checksum);

    // The value stream: written when record is set, else read and compared. Only types up to
    // level reach it. Ownership of the stream passes to the module; null closes it.
    static void SetStream(KedoJournalStream* stream, bool record, int level);

    // While raised, no value reaches the value stream (nor is counted).
    static void DisableIO();
    static void EnableIO();
    // While raised, played-back values are not compared.
    static void DisableCompare();
    static void EnableCompare();
    // Values that passed the type rules so far (streamed or not).
    static uint32_t GetValueCount();

    // The flag of the simulation's prediction pass lives in the game; the game points the
    // recorder at it at start-up. Until then it reads false.
    static void SetPredictionFlag(const bool* inProgress);
};

// Ends recording or playback: both streams are deleted.
void CloseRecording();
// Around a memory-image load or dump.
void KedoRecord_PrepLoad();
void KedoRecord_PreDump();
void KedoRecord_PostLoad();

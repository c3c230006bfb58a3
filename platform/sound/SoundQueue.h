// Queues that play items one after another: only the head plays; when it is done the next starts.
// Managed items stay with the queue after they finish so that their owner can still read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/KedoRef.h"

class Sound;
class SoundController;

class SoundQueue : public KedoRef {
public:
    class Base : public KedoRef {
    public:
        Base() = default;
        // Storage from the visual pools.
        static void* operator new(std::size_t size) noexcept;
        using KedoRef::operator delete;
        static void operator delete(void* block) noexcept;
        virtual void Play() = 0;
        virtual void Flush() = 0;
        // True when the item is done.
        virtual bool Update() = 0;
        virtual void OnPlay() {}
        virtual void OnDone() {}
        virtual void OnFlush() {}
        virtual bool GetManaged() { return false; }

        Base* next = nullptr;
    };

    class Item : public Base {
    public:
        // References the sound (may be null: the item is done at once).
        Item(Sound* sound, float volume, float pitch, float pan);
        ~Item() override;
        void Play() override;
        void Flush() override;
        bool Update() override;

        SoundController* GetController() const { return controller; }

    protected:
        Sound* sound;
        float volume;
        float pitch;
        float pan;
        SoundController* controller = nullptr;
    };

    class StatusItem : public Item {
    public:
        enum Status : int32_t { kNone = 0, kPlaying = 1, kDone = 2 };
        using Item::Item;
        void Play() override;
        void Flush() override;
        bool Update() override;
        bool GetManaged() override { return true; }
        int32_t GetStatus() const { return status; }

    private:
        int32_t status = kNone;
    };

    class Delay : public Base {
    public:
        explicit Delay(int32_t frames) : framesLeft(frames) {}
        void Play() override {}
        void Flush() override {}
        bool Update() override;
        int32_t GetFramesLeft() const { return framesLeft; }

    private:
        int32_t framesLeft;
    };

    SoundQueue() = default;
    ~SoundQueue() override;

    // Adds a reference; an item added to an empty queue starts at once.
    void Add(Base* item);
    void Update();
    void Flush();

    Base* GetHead() const { return head; }
    Base* GetManagedHead() const { return managed; }

    // Storage from the visual pools.
    static void* operator new(std::size_t size) noexcept;
    using KedoRef::operator delete;
    static void operator delete(void* block) noexcept;

private:
    // Moves a finished or flushed item to the managed list, or releases it.
    void Retire(Base* item);

    Base* head = nullptr;
    Base* tail = nullptr;
    Base* managed = nullptr;
};

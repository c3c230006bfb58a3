// A user-data record of a unit that its AI reads every update, kept with a reference from one
// update to the next instead of being looked up each time. A record leaves its unit's list only by
// being killed, so a kept record that is still live is still the one the list holds; once it is
// killed (and while none has been found) the next read looks it up again.
#pragma once

template <class T>
class KeptRecord {
public:
    KeptRecord() = default;
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;
    ~KeptRecord() {
        if (record) record->Release();
    }

    // The kept record, or find() (a look-up on the same unit every time) kept in its place.
    template <class Find>
    T* Get(Find find) {
        return record && record->IsLive() ? record : Keep(find());
    }

private:
    [[gnu::noinline]] T* Keep(T* found) {
        if (found) found->AddRef();
        if (record) record->Release();
        record = found;
        return found;
    }

    T* record = nullptr;
};

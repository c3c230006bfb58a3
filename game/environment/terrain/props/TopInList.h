// A short list that keeps the items of the largest keys offered to it: appended while there is
// room, then each new item replaces the entry of the smallest key when its own key is larger. The
// smallest entry is searched for only when an offer needs it, and forgotten after a replacement.
#pragma once

template <class Item, class Key>
class TopInList {
public:
    static constexpr int kMaxCapacity = 32;

    explicit TopInList(int capacity) : mCapacity(capacity < kMaxCapacity ? capacity : kMaxCapacity) {}

    void Offer(const Item& item, const Key& key) {
        if (mCount < mCapacity) {
            mItems[mCount] = item;
            mKeys[mCount] = key;
            ++mCount;
            return;
        }
        if (mCount == 0) return;
        if (mWorst < 0) {
            mWorst = 0;
            for (int i = 1; i < mCount; ++i)
                if (mKeys[i] < mKeys[mWorst]) mWorst = i;
        }
        if (key > mKeys[mWorst]) {
            mItems[mWorst] = item;
            mKeys[mWorst] = key;
            mWorst = -1;
        }
    }

    // Takes the last entry off; false when the list is empty.
    bool PopLast(Item& item) {
        if (mCount == 0) return false;
        --mCount;
        item = mItems[mCount];
        mWorst = -1;
        return true;
    }

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    const Item& GetItem(int i) const { return mItems[i]; }
    const Key& GetKey(int i) const { return mKeys[i]; }
    void Clear() {
        mCount = 0;
        mWorst = -1;
    }

private:
    Item mItems[kMaxCapacity] = {};
    Key mKeys[kMaxCapacity] = {};
    int mCount = 0;
    int mCapacity;
    int mWorst = -1;
};

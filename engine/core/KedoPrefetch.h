// Asking for memory a walk will read soon. A turn walks hundreds of objects, each in its own heap
// block; their first lines miss every turn, and asked for a little ahead they arrive while the
// object before is being worked on.
#pragma once

// The first `lines` cache lines of the block at `p` (nothing for null).
template <int lines>
[[gnu::always_inline]] inline void KedoPrefetchLines(const void* p) {
    if (!p) return;
    for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}

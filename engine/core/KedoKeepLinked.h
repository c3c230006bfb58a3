// Keeps objects that enter themselves in a list from their static constructors in the program.
//
// A static library's object file is linked only when something refers to one of its symbols. A
// reference the compiler may drop (an array of their addresses that nobody reads) is not enough:
// one compiler keeps it, another removes it, and the objects' lists then differ between builds.
// Writes to a volatile are kept by every compiler, so each address below is a real reference.
#pragma once

namespace KedoKeepLinkedDetail {
inline const void* volatile sink = nullptr;
} // namespace KedoKeepLinkedDetail

template <class... T>
inline void KedoKeepLinked(const T&... objects) {
    for (const void* address : {static_cast<const void*>(&objects)...}) KedoKeepLinkedDetail::sink = address;
}

// Whether a sanitizer's allocator stands behind malloc: it must see every block come and go at its
// exact size, keeps freed blocks in quarantine and takes no glibc settings.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KEDO_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KEDO_SANITIZED_HEAP 1
#endif
#endif

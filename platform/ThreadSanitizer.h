#pragma once
// Whether this translation unit is built with the thread sanitizer (the QND_TSAN
// build): defines QND_THREAD_SANITIZER and brings in its annotation interface.
// The helpers that tell the sanitizer about orders kept inside Qt (QueuedCall.h,
// WaitCondition.h) compile to nothing else in every other build.

#if defined(__SANITIZE_THREAD__)
#define QND_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QND_THREAD_SANITIZER 1
#endif
#endif

#ifdef QND_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

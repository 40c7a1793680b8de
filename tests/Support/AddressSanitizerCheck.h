#pragma once
// LUMO_TEST_ASAN is defined when the test program is built with
// AddressSanitizer (and so LeakSanitizer): gcc says so with
// __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define LUMO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_TEST_ASAN 1
#endif
#endif

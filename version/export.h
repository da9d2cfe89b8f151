#pragma once
// Symbol export for zembrix_version. The library depends on nothing else of the kit, not even the
// platform's export header, so it spells its macro on its own.

#if defined(_WIN32)
#if defined(ZEMBRIX_VERSION_BUILD)
#define ZB_VERSION_API __declspec(dllexport)
#else
#define ZB_VERSION_API __declspec(dllimport)
#endif
#else
#define ZB_VERSION_API __attribute__((visibility("default")))
#endif

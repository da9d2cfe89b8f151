#pragma once
// Symbol export for the kit's shared libraries. Each library defines <NAME>_BUILD while it is
// compiled and spells its own API macro from these two.

#if defined(_WIN32)
#define ZB_DECL_EXPORT __declspec(dllexport)
#define ZB_DECL_IMPORT __declspec(dllimport)
#else
#define ZB_DECL_EXPORT __attribute__((visibility("default")))
#define ZB_DECL_IMPORT __attribute__((visibility("default")))
#endif

#if defined(ZEMBRIX_CORE_BUILD)
#define ZB_CORE_API ZB_DECL_EXPORT
#else
#define ZB_CORE_API ZB_DECL_IMPORT
#endif

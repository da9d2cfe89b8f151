/*
 * Marks public symbols as exported or imported, depending on the build macro.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_UI_BUILD)
#define ZB_UI_API ZB_DECL_EXPORT
#else
#define ZB_UI_API ZB_DECL_IMPORT
#endif

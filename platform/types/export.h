/*
 * Exports the marked symbols while ZEMBRIX_TYPES_BUILD is defined, otherwise imports them.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_TYPES_BUILD)
#define ZB_TYPES_API ZB_DECL_EXPORT
#else
#define ZB_TYPES_API ZB_DECL_IMPORT
#endif

/*
 * Marks symbols for export while ZEMBRIX_IO_BUILD is defined, otherwise for import.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_IO_BUILD)
#define ZB_IO_API ZB_DECL_EXPORT
#else
#define ZB_IO_API ZB_DECL_IMPORT
#endif

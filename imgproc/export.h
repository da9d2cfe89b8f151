/*
 * Switches ZB_IMGPROC_API to export when ZEMBRIX_IMGPROC_BUILD is defined, otherwise to import.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_IMGPROC_BUILD)
#define ZB_IMGPROC_API ZB_DECL_EXPORT
#else
#define ZB_IMGPROC_API ZB_DECL_IMPORT
#endif

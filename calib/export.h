/*
 * Marks symbols exported when ZEMBRIX_CALIB_BUILD is defined, imported otherwise.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_CALIB_BUILD)
#define ZB_CALIB_API ZB_DECL_EXPORT
#else
#define ZB_CALIB_API ZB_DECL_IMPORT
#endif

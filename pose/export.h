/*
 * Exports the marked symbols while ZEMBRIX_POSE_BUILD is defined, otherwise imports them.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_POSE_BUILD)
#define ZB_POSE_API ZB_DECL_EXPORT
#else
#define ZB_POSE_API ZB_DECL_IMPORT
#endif

/*
 * Exports the library's symbols when ZEMBRIX_TRANSPORT_BUILD is defined and imports them
 * otherwise.
 */
#pragma once
#include "platform/core/export.h"

#if defined(ZEMBRIX_TRANSPORT_BUILD)
#define ZB_TRANSPORT_API ZB_DECL_EXPORT
#else
#define ZB_TRANSPORT_API ZB_DECL_IMPORT
#endif

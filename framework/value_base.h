#pragma once
// The core's properties hold their values through this base, so it lives in the core.
#include "platform/core/value_base.h"

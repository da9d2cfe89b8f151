#pragma once
// The core's properties notify through this signal, so it lives in the core.
#include "platform/core/signal.h"

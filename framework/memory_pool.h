#pragma once
// The pool lives in the core, which builds the one object that every library shares.
#include "platform/core/memory_pool.h"

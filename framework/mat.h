#pragma once
// Fixed-size matrices live in the core, whose rotation conversion is written in them.
#include "platform/core/mat.h"

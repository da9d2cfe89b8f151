#pragma once
// Points live in the core, below the pose type that is written in them.
#include "platform/core/point.h"

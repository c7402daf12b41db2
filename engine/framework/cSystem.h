#pragma once
// The system base lives in the engine core, so that the core's own systems
// (the resource manager) derive from it without the core reaching up here.
#include "engine/core/cSystem.h"

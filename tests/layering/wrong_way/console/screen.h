// A console header that includes the engine: the check must refuse it.
#pragma once

#include "board/types.h"
#include "console/device.h"

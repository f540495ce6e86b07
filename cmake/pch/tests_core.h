// Precompiled for the test areas without widgets.
#pragma once

#include "core.h"

#include <gtest/gtest.h>

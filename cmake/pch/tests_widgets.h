// Precompiled for the test areas with widgets.
#pragma once

#include "widgets.h"

#include <gtest/gtest.h>

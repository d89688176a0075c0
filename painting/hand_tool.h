#pragma once
// The hand tool: a colour tool (see color_tool.h).
#include "painting/color_tool.h"

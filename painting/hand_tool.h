#pragma once
// The hand tool: a colour tool (see colour_tool.h).
#include "painting/colour_tool.h"

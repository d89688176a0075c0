#pragma once
// The newspaper sheet tool: a colour tool (see colour_tool.h).
#include "painting/colour_tool.h"

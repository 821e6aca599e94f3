// The plans of the functions that apply a 3-D or 1-D look-up table to an RGB
// clip: ApplyCube (a `.cube` file) and ColorTransfer (the joint transfer of
// two joint histogram files, computed in memory). See plugin/function_plans.h.
#pragma once

#include "plugin/function_plans.h"

PlanResult PlanApplyCube(const FunctionArguments& arguments, CreatorClip* clip, const PlanContext& context);
PlanResult PlanColorTransfer(const FunctionArguments& arguments, CreatorClip* clip,
                             const PlanContext& context);

// The plans of the scene functions: WriteSceneList, WriteSceneHistograms,
// WritePolarSceneHistograms (measurements of the scene kinds), SceneHuemimic
// and ScenePolarHuemimic (a frame job whose steps change at each scene,
// with each scene's curves computed once).
#pragma once

#include "plugin/function_plans.h"

PlanResult PlanWriteSceneList(const FunctionArguments& arguments, CreatorClip* clip,
                              const PlanContext& context);
PlanResult PlanWriteSceneHistograms(const FunctionArguments& arguments, CreatorClip* clip,
                                    const PlanContext& context);
PlanResult PlanWritePolarSceneHistograms(const FunctionArguments& arguments, CreatorClip* clip,
                                         const PlanContext& context);
PlanResult PlanSceneHuemimic(const FunctionArguments& arguments, CreatorClip* clip,
                             const PlanContext& context);
PlanResult PlanScenePolarHuemimic(const FunctionArguments& arguments, CreatorClip* clip,
                                  const PlanContext& context);

#pragma once
// The marker of a layer-program run in progress. layerbuild creates it
// before it reads or writes anything and removes it only once its outputs
// are complete and in place; a run that fails or is killed leaves it. While
// it is there, the layer database in the folder need not belong to the case
// file, and skyadd refuses to add it.
namespace rt {

inline constexpr const char* LAYERBUILD_UNFINISHED = "layerbuild_unfinished";

}  // namespace rt

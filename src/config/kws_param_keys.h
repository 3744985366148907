#pragma once

#include <string>

#include "utils/scene_tables.h"

// Look-ups in the two tables that name, for a wake-up scene and for an update index, the sections of the wake-up
// configuration and the graph set. The tables cover the scenes 401 to 409.
namespace DodazOreduz::Speech::Asr {

// Whether the update table has such a row: 0 to 12.
bool IsValidUpdateIndex(int updateIndex);

// The scene's position in the list of wake-up graph sets; 0 for a scene that the table lacks.
int GetKwsFstListIdx(int scene);

// The same for an update index. An index that the table lacks, such as -1, gives the scene's own set.
int UpdateKwsFstListIdx(int scene, int updateIndex);

// The name of a section; empty if there is none.
std::string GetNnet2ParamKey(int scene, Nnet2ConfIndex column);
std::string UpdateNnet2ParamKey(int scene, int updateIndex, Nnet2ConfIndex column);

}  // namespace DodazOreduz::Speech::Asr

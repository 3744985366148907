#pragma once

#include <json/forwards.h>

#include <string>

#include "config/engine_settings.h"

// Reads the wake-up configuration, which serves the enrolment scene and all wake-up scenes.
// A value of the wrong type throws Json::LogicError and leaves `settings` half loaded.
namespace DodazOreduz::Speech::Asr {

// Everything that the file holds for a scene.
void LoadKwsParams(const Json::Value& root, int scene, EngineSettings& settings);

// The part of it that an update index switches.
void UpdateKwsParams(const Json::Value& root, int scene, int updateIndex, EngineSettings& settings);

// One positional row of "AsrParams": its thresholds go to `target`, its limits to `settings`.
void LoadKwsParamsForKey(const Json::Value& root, const std::string& key, ScoreJudgeParams& target,
                         EngineSettings& settings);

// The file of commonly mistaken commands. It is optional, and a list that is loaded already stays.
void LoadMistakeCmdList(const std::string& path, EngineSettings& settings);

}  // namespace DodazOreduz::Speech::Asr

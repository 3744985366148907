#pragma once

#include <json/forwards.h>

#include <string>

#include "config/engine_settings.h"

// Reads the sections of the wake-up configuration that describe neural models. A missing section changes nothing; a
// value of the wrong type may throw Json::LogicError. `languageType` chooses the built-in wake word.
namespace DodazOreduz::Speech::Asr {

// The model section `key` of `parent`.
void LoadVeLqParamsForKey(const Json::Value& parent, const std::string& key, int languageType, VeLqConfParams& conf);

void LoadTdnnCustNnetConfig(const Json::Value& root, EngineSettings& settings);
void LoadStreamConformerConfig(const Json::Value& root, int languageType, StreamConformerConfig& config);
void LoadCloudReportParams(const Json::Value& root, CloudReportParams& params);

// The model that a record describes before any file is read.
VeLqConfParams DefaultE2EDecoderConf();

}  // namespace DodazOreduz::Speech::Asr

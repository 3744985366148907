#pragma once

#include <json/forwards.h>

#include "config/engine_settings.h"

namespace DodazOreduz::Speech::Asr {

// Reads the "AsrEngineParams" sections of a scene's "config.json". A key that is left out overwrites its value with
// zero. A value of the wrong type throws Json::LogicError and leaves `settings` half loaded.
void LoadRecognitionParams(const Json::Value& root, EngineSettings& settings);

}  // namespace DodazOreduz::Speech::Asr

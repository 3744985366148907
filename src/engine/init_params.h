#pragma once

#include <string>

#include "config/local_asr_engine_params.h"

namespace DodazOreduz::Speech::Asr {

// What the initialisation text says. A key that a later text leaves out keeps its value.
struct EngineSetup {
    int mScene = kSceneNone;  // Each start text replaces it.
    std::string mResPath;
    std::string mOnlineLexiconResPath;  // The folder of the scene's graph set.
    std::string mDataPath;
    std::string mAcMdlPath;
    std::string mPackageName;  // Of a large-vocabulary scene's replacement graphs, with a leading slash.
    int mChannelCount = 0;
    int mNormalDecoderType = 0;
    bool mUserDefined = false;  // The wake word is the user's own.
    bool mSupportDecoderComposite = false;
    bool mKws2SupportE2e = false;
    bool mPlatformFeature = false;

    std::string PackageFolder() const { return mDataPath + "/" + mPackageName; }
};

// Reads the text into `setup` and the scene's configuration, if there is one, into `params`, and resolves the paths.
// What was read before a failure stays.
bool ParseInitParams(const std::string& text, EngineSetup& setup, LocalAsrEngineParams& params);

}  // namespace DodazOreduz::Speech::Asr

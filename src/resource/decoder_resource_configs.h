#pragma once

#include <string>
#include <utility>

namespace DodazOreduz::Speech::Asr {

// What a decoder is to load, and from where.
struct DecoderResourceConfigs {
    int mScene = 0;
    int mIndex = -1;                    // The row of the update table that a reload takes its graph set from.
    bool mHalfModel = false;            // The network is stored in half precision.
    std::string mAcMdlPath;             // The acoustic model: a transition model followed by a network.
    std::string mResPath;               // The resource folder.
    std::string mOnlineLexiconResPath;  // The folder of the graph sets built on the device.
    std::string mDataPath;

    void SetResourcePaths(std::string acMdlPath, std::string resPath, std::string onlineLexiconResPath,
                          std::string dataPath) {
        mAcMdlPath = std::move(acMdlPath);
        mResPath = std::move(resPath);
        mOnlineLexiconResPath = std::move(onlineLexiconResPath);
        mDataPath = std::move(dataPath);
    }
};

}  // namespace DodazOreduz::Speech::Asr

#pragma once

#include <memory>

#include "postprocess/post_processor.h"

namespace DodazOreduz::Speech::Asr {

// Picks the post-processor of a TDNN decoder. The end-to-end decoder makes its own.
// Every function logs and returns an empty pointer for a scene that has none.
class PostProcessorFactory {
public:
    PostProcessorFactory() = delete;

    // The result already knows its scene.
    static std::shared_ptr<PostProcessor> CreatePostProcessor(int scene);

    static std::shared_ptr<PostProcessor> CreateNnet2PostProcessor(int scene);

    // For the large-vocabulary scenes, none of which has one.
    static std::shared_ptr<PostProcessor> CreateNnet3PostProcessor(int scene);
};

}  // namespace DodazOreduz::Speech::Asr

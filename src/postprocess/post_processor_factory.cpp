#include "postprocess/post_processor_factory.h"

#include "dodaz_asr/scene.h"
#include "postprocess/incoming_call_post_processor.h"
#include "postprocess/kws_composite_post_processor.h"
#include "postprocess/kws_post_processor.h"
#include "postprocess/tavix_post_processor.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "AsrConstants";

// The wake-up scenes between this one and the last are not in use.
constexpr int kLastConfiguredWakeupScene = 409;

}  // namespace

std::shared_ptr<PostProcessor> PostProcessorFactory::CreatePostProcessor(int scene) {
    auto processor = IsLargeVocabularyScene(scene) ? CreateNnet3PostProcessor(scene) : CreateNnet2PostProcessor(scene);
    if (processor) {
        processor->SetScenario(scene);
    }
    return processor;
}

std::shared_ptr<PostProcessor> PostProcessorFactory::CreateNnet2PostProcessor(int scene) {
    if (scene == kSceneIncomingCall) {
        return MakeSharedNoThrow<IncomingCallPostProcessor>();
    }
    if (scene == kSceneCallAnswer) {
        return MakeSharedNoThrow<TavixPostProcessor>();
    }
    if (IsMultiChannelScene(scene)) {
        return MakeSharedNoThrow<KwsCompositePostProcessor>();
    }
    if (IsKeywordScene(scene) && (scene <= kLastConfiguredWakeupScene || scene == kSceneWakeupLast)) {
        return MakeSharedNoThrow<KwsPostProcessor>();
    }
    ASR_LOGE("unknown scenario type %{public}d", scene);
    return nullptr;
}

std::shared_ptr<PostProcessor> PostProcessorFactory::CreateNnet3PostProcessor(int scene) {
    ASR_LOGE("unknown scenario type %{public}d", scene);
    return nullptr;
}

}  // namespace DodazOreduz::Speech::Asr

/*
 * Asks the factory for every scene number from -1 to 420 and records the class of each processor
 * it gets. The record is compared with the expected table as a whole, so a scene that is missing,
 * extra or served by another class fails the test. A scene without a processor must be logged
 * once.
 */
#include "postprocess/post_processor_factory.h"

#include <gtest/gtest.h>

#include <map>
#include <typeindex>

#include "config/local_asr_engine_params.h"
#include "postprocess/incoming_call_post_processor.h"
#include "postprocess/kws_composite_post_processor.h"
#include "postprocess/tavix_post_processor.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

TEST(PostProcessorFactory, ServesExactlyTheScenesThatCanStart) {
    std::map<int, std::type_index> expected = {{1, typeid(IncomingCallPostProcessor)}, {6, typeid(TavixPostProcessor)}};
    for (const int scene : {7, 401, 402, 403, 404, 406, 409, 419}) {
        expected.emplace(scene, typeid(KwsPostProcessor));
    }
    for (const int scene : {405, 407, 408}) {
        expected.emplace(scene, typeid(KwsCompositePostProcessor));
    }

    std::map<int, std::type_index> made;
    for (int scene = -1; scene <= 420; ++scene) {
        // A new capture for each scene keeps the messages of earlier scenes out of the count.
        Testing::LogCapture log;
        if (const auto processor = PostProcessorFactory::CreatePostProcessor(scene)) {
            const PostProcessor& object = *processor;
            // Through the reference, typeid yields the class of the object made, not
            // PostProcessor. A type_index has no default value, so the maps are filled with
            // emplace instead of [].
            made.emplace(scene, typeid(object));
            EXPECT_EQ(processor->GetScenario(), static_cast<uint32_t>(scene));
            // A missing resource has to be reported by the return value.
            EXPECT_FALSE(processor->InitProcessor(nullptr, std::make_shared<LocalAsrEngineParams>()));
        } else {
            EXPECT_EQ(log.Count("unknown scenario type " + std::to_string(scene)), 1u);
        }
    }
    EXPECT_EQ(made, expected);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr

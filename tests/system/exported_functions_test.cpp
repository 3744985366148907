// A host that knows the library only by its path and the names of its functions.

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "dodaz_asr/asr_engine.h"
#include "dodaz_asr/local_asr_adapter.h"
#include "support/event_recorder.h"
#include "support/sample_resources.h"
#include "support/test_paths.h"

// The header's function of that name, looked up in the loaded library.
#define EXPORTED(name) Find<decltype(name)>(#name)

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

// Loads the shared library from its path, looks its functions up by name and uses them through a
// handle. Find keeps the library open in a static for each function type, and throws the loader's
// message if the library or the name is missing. The fixture creates the handle, sets the listener
// before anything can be sent, and destroys the handle at the end, even if the test has already
// done so. Return values tell whether a call was accepted; what became of it arrives as events in
// the host's own codes.
template <typename Function>
Function* Find(const char* name) {
    static void* const library = dlopen(Testing::BuildPath("lib/libdodaz_asr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* const function = library != nullptr ? dlsym(library, name) : nullptr;
    if (function == nullptr) {
        throw std::runtime_error(dlerror());
    }
    return reinterpret_cast<Function*>(function);
}

class ExportedFunctions : public testing::Test {
protected:
    ExportedFunctions() { EXPORTED(SetListener)(mHandle, mHeard); }
    // While a handle lives, Create returns that same one, so a handle left alive would be passed
    // on to the next test in the process.
    ~ExportedFunctions() override { EXPORTED(DestroyEngine)(mHandle); }

    void Init(const std::string& folder) {
        // The host names just a graph folder; the library finds the other resources from there.
        ASSERT_EQ(EXPORTED(InitEngine)(mHandle, mResources / folder), 0);
        ASSERT_THAT(mHeard->WaitFor(kHostInitFinished), FieldsAre(0, 1, 0, ""));
    }

    void Say(const std::string& scene, const std::string& clip) {
        ASSERT_EQ(EXPORTED(StartRecognize)(mHandle, "scenario_type=" + scene), 0);
        std::string pcm = Testing::ClipPcm(clip);
        auto* const data = reinterpret_cast<unsigned char*>(pcm.data());
        const int size = static_cast<int>(pcm.size());
        EXPECT_EQ(EXPORTED(WriteAudio)(mHandle, data, size, 0, size), 0);
        // The last argument, not the size of the buffer, is what ends the audio when it is 0.
        EXPORTED(WriteAudio)(mHandle, data, size, 0, 0);  // The run may be over by now.
    }

    const Testing::SampleResources mResources;
    const std::shared_ptr<Testing::EventRecorder> mHeard = std::make_shared<Testing::EventRecorder>();
    AsrHandle* const mHandle = EXPORTED(Create)();
};

TEST_F(ExportedFunctions, EngineObjectsAreIndependentOfTheHandle) {
    EXPECT_EQ(EXPORTED(GetAsrEngineVer)(), 1);
    AsrEngine* const engine = EXPORTED(CreateAsrEngine)();
    // This answer needs neither an initialisation nor the handle.
    EXPECT_EQ(engine->GetParameter(mResources.InitParams(1).toStyledString()), "<Version>sample-mandarin-1.0");
    EXPORTED(DestroyAsrEngine)(engine);
    EXPORTED(DestroyAsrEngine)(nullptr);
    EXPECT_EQ(EXPORTED(Create)(), mHandle);
}

TEST_F(ExportedFunctions, OnlyTheLiveHandleIsAccepted) {
    int other = 0;
    // A pointer that is not the handle must leave the live one working, as the next calls show.
    EXPORTED(DestroyEngine)(reinterpret_cast<AsrHandle*>(&other));
    EXPECT_EQ(EXPORTED(StopRecognize)(mHandle), 0);
    EXPECT_EQ(EXPORTED(CancelRecognize)(mHandle), 0);
    EXPECT_EQ(EXPORTED(DestroyEngine)(mHandle), 0);
    // A handle already destroyed, an address that was never one, and null. DestroyEngine alone
    // answers 0 to them, which lets the fixture destroy twice.
    for (AsrHandle* const bad : {mHandle, reinterpret_cast<AsrHandle*>(&other), static_cast<AsrHandle*>(nullptr)}) {
        EXPECT_EQ(EXPORTED(SetListener)(bad, mHeard), -1);
        EXPECT_EQ(EXPORTED(InitEngine)(bad, mResources / "fst/tavix"), -1);
        EXPECT_EQ(EXPORTED(StartRecognize)(bad, "scenario_type=1"), -1);
        EXPECT_EQ(EXPORTED(WriteAudio)(bad, nullptr, 0, 0, 0), -1);
        EXPECT_EQ(EXPORTED(SetParameter)(bad, "a=b"), -1);
        EXPECT_EQ(EXPORTED(StopRecognize)(bad), -1);
        EXPECT_EQ(EXPORTED(CancelRecognize)(bad), -1);
        EXPECT_EQ(EXPORTED(DestroyEngine)(bad), 0);
    }
}

TEST_F(ExportedFunctions, BadArgumentsAreRefused) {
    // The folder is there, so its refusal cannot come from a missing path.
    std::filesystem::create_directories(mResources / "fst/kws_normal");
    for (const std::string& path :
         {mResources / "fst/kws_normal", mResources / "mdl", mResources / "fst/tavix/missing", std::string("/")}) {
        EXPECT_EQ(EXPORTED(InitEngine)(mHandle, path), -2) << path;
    }
    // An unknown key, a key without a value, a value that is not a number, and nothing at all.
    for (const char* param : {"x=1", "scenario_type", "scenario_type=one", ""}) {
        EXPECT_EQ(EXPORTED(StartRecognize)(mHandle, param), -2) << param;
    }
    EXPECT_EQ(EXPORTED(SetParameter)(mHandle, "reload_lexicon"), -2);
    EXPECT_EQ(EXPORTED(SetParameter)(mHandle, "CloudSwitch=true"), 0);
    EXPECT_EQ(EXPORTED(SetListener)(mHandle, nullptr), -2);
    // After all the refusals the handle still works. The event also shows that the null listener
    // did not replace the recorder.
    Init("fst/tavix");
}

TEST_F(ExportedFunctions, TheResourcesEndAtTheFirstGraphFolder) {
    // Cut at the last one, the resource folder would lack the model.
    std::filesystem::create_directories(mResources / "fst/incomingcall/fst/tavix");
    // With resources in R this is R/fst/incomingcall/fst/tavix: the first cut gives R, the last
    // R/fst/incomingcall.
    Init("fst/incomingcall/fst/tavix");
}

TEST_F(ExportedFunctions, ACommandArrivesAsHostCodes) {
    Init("fst/incomingcall");
    Say("1", "answer_1.wav");
    EXPECT_THAT(mHeard->WaitFor(kHostResult).text, testing::Truly([](const std::string& text) {
                    const Json::Value result = Testing::ParseJson(text);
                    return result["result"][0]["word"] == "接听电话" && result["scenario_type"] == 1;
                }));
    mHeard->WaitFor(kHostEnded);
    // The initialisation, the result and the end, in this order.
    EXPECT_THAT(mHeard->Types({kHostOther}), ElementsAre(0, 2, 3));
    // The start, the levels, the first speech and the partial results all come as the one code in between.
    const std::vector<int> codes = mHeard->Types();
    const auto result = std::find(codes.begin(), codes.end(), kHostResult);
    // The initialisation is at index 0, so a distance of 4 means at least three other codes before
    // the result.
    EXPECT_GE(result - codes.begin(), 4);
    EXPECT_TRUE(std::all_of(codes.begin() + 1, result, [](int code) { return code == kHostOther; }));
    EXPECT_THAT(mHeard->Events(kHostOther),
                testing::Contains(testing::Field(&Testing::Event::text, HasSubstr("接听"))));

    // The text is well formed, so the scene is refused by an error event with the engine's own
    // code instead of -2.
    EXPORTED(StartRecognize)(mHandle, "scenario_type=8");
    EXPECT_EQ(mHeard->WaitFor(kHostError).param1, kErrorBadParams);
}

TEST_F(ExportedFunctions, TheListenerMayDestroyTheHandle) {
    // The library lets go of the listener once that has returned.
    const auto gone = std::make_shared<std::promise<void>>();
    const auto released = gone->get_future();
    // This pointer does not own the recorder, which mHeard keeps alive; its deleter just reports
    // that the last copy is gone. The deleter holds the promise by value, as it may run late.
    EXPORTED(SetListener)(mHandle, {mHeard.get(), [gone](auto*) { gone->set_value(); }});
    mHeard->SetHook([handle = mHandle](const Testing::Event& event) {
        if (event.type == kHostResult) {
            EXPORTED(DestroyEngine)(handle);
        }
    });
    Init("fst/tavix");
    Say("6", "device_tv.wav");
    // Waiting for the release, not the result, makes sure that the library has finished with the
    // recorder before the test goes on.
    ASSERT_EQ(released.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(EXPORTED(StopRecognize)(mHandle), -1);
    EXPECT_THAT(mHeard->Types({kHostOther}), ElementsAre(0, 2));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr

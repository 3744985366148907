// The boundary to the host: no exception passes it.

#include "dodaz_asr/local_asr_engine.h"

#include <utility>

#include "engine/decoder_factory.h"
#include "engine/engine_core.h"
#include "engine/guarded.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngine";
// The number that GetAsrEngineVer reports to the host.
constexpr int kInterfaceVersion = 1;

std::shared_ptr<Lexicon> MakeLexicon(LexiconType type, const std::string& resPath, const std::string& package) {
    return MakeSharedNoThrow<Lexicon>(type, resPath, package);
}

}  // namespace

// Uses the standard decoder and lexicon factories; the other constructor takes factories of the
// caller's choice.
LocalAsrEngine::LocalAsrEngine() : LocalAsrEngine({DecoderFactory::CreateDecoder, MakeLexicon}) {}

LocalAsrEngine::LocalAsrEngine(const EngineParts& parts) : mCore(std::make_shared<EngineCore>(parts)) {}

// The qualified name bypasses virtual dispatch during destruction. If the host has already called
// DestroyEngine, the core is asked a second time here, so its teardown has to bear repetition.
LocalAsrEngine::~LocalAsrEngine() {
    LocalAsrEngine::DestroyEngine();
}

void LocalAsrEngine::SetListener(std::shared_ptr<AsrEngineListener> listener) {
    mCore->SetListener(std::move(listener));
}

// A code returned by the core passes through unchanged; kErrorGeneral stands in when it throws.
int LocalAsrEngine::InitEngine(std::string params) {
    return GuardedOr<int>(__func__, kErrorGeneral, [&] { return mCore->InitEngine(std::move(params)); });
}

void LocalAsrEngine::SetParameter(std::string params) {
    Guarded(__func__, [&] { mCore->SetParameter(params); });
}

// An exception gives an empty string.
std::string LocalAsrEngine::GetParameter(std::string params) {
    return GuardedOr<std::string>(__func__, {}, [&] { return mCore->GetParameter(params); });
}

void LocalAsrEngine::UpdateLexicon(std::string params) {
    Guarded(__func__, [&] { mCore->UpdateLexicon(std::move(params)); });
}

void LocalAsrEngine::StartRecognize(std::string params) {
    Guarded(__func__, [&] { mCore->StartRecognize(std::move(params)); });
}

void LocalAsrEngine::WriteAudio(unsigned char* data, int length, int offset, int count) {
    Guarded(__func__, [&] { mCore->WriteAudio(data, length, offset, count); });
}

void LocalAsrEngine::StopRecognize() {
    Guarded(__func__, [&] { mCore->StopRecognize(); });
}

void LocalAsrEngine::CancelRecognize() {
    Guarded(__func__, [&] { mCore->CancelRecognize(); });
}

void LocalAsrEngine::CancelUpdateLexicon() {
    Guarded(__func__, [&] { mCore->CancelUpdateLexicon(); });
}

// The capture copies the shared pointer, since mCore may be gone before the core's teardown
// returns. In that case the destructor calls in here again on the same core, while the first call
// is still running.
void LocalAsrEngine::DestroyEngine() {
    // The listener may delete this object while teardown waits for it.
    Guarded(__func__, [core = mCore] { core->DestroyEngine(); });
}

void LocalAsrEngine::UnloadModel() {
    Guarded(__func__, [&] { mCore->UnloadModel(); });
}

// An exception gives -1, so a caller cannot tell it from a -1 returned by the core.
int LocalAsrEngine::CheckPhraseValid(LexiconInfo& info) {
    return GuardedOr(__func__, -1, [&] { return mCore->CheckPhraseValid(info); });
}

bool LocalAsrEngine::UpdateLexiconSync(LexiconInfo& info) {
    return GuardedOr(__func__, false, [&] { return mCore->UpdateLexiconSync(info); });
}

void LocalAsrEngine::CancelUpdateLexiconSync() {
    Guarded(__func__, [&] { mCore->CancelUpdateLexiconSync(); });
}

// Guarded discards what its work returns, so the audio leaves through a captured variable. After
// an exception the pointer is null and `length` is whatever it was at that point; test the pointer
// before using the length.
std::shared_ptr<unsigned char> LocalAsrEngine::GetCloudReportData(unsigned decoderId, int channelId, int& length) {
    std::shared_ptr<unsigned char> audio;
    Guarded(__func__, [&] { audio = mCore->GetCloudReportData(decoderId, channelId, length); });
    return audio;
}

AsrEngine* CreateAsrEngine() {
    ASR_LOGI("CreateAsrEngine");
    // The release passes ownership to the host, which gives the engine back through
    // DestroyAsrEngine. Null means that construction threw.
    return GuardedOr<AsrEngine*>(__func__, nullptr, [] { return std::make_unique<LocalAsrEngine>().release(); });
}

void DestroyAsrEngine(AsrEngine* engine) {
    ASR_LOGI("DestroyAsrEngine");
    // Takes ownership back and deletes on leaving the scope; a null engine is accepted and does
    // nothing.
    const std::unique_ptr<AsrEngine> owned(engine);
}

int GetAsrEngineVer() {
    ASR_LOGI("GetAsrEngineVer");
    return kInterfaceVersion;
}

}  // namespace DodazOreduz::Speech::Asr

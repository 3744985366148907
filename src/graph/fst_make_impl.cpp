/*
 * Runs a graph build from request to files and shortens phrases that have too many phones. Each
 * operation creates its own FstMakerWrapper, which is released when the operation ends. Update
 * publishes its handle in `mHandle` while it builds, so that Cancel can reach it from another
 * thread. Exceptions become error codes at the public methods.
 */
#include "graph/fst_make_impl.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "graph/build_request.h"
#include "graph/fst_maker_wrapper.h"
#include "utils/log.h"
#include "utils/scope_guard.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstMakeImpl";

constexpr int kMaxPhrasePhones = 18;
constexpr size_t kChineseCharacterBytes = 3;
// Every character has a phone and at most four bytes.
constexpr size_t kMaxPhraseBytes = 4 * kMaxPhrasePhones;

using Handle = std::unique_ptr<FstMakerWrapper, decltype(&FstRelease)>;

Handle CreateHandle(const LexiconInfo& info) {
    ResPathInfo res = GetResPath(info);
    Handle handle(FstCreate(info, res), FstRelease);
    if (!handle) {
        ASR_LOGE("create fst instance fail");
    }
    return handle;
}

bool Build(FstMakerWrapper* handle, const LexiconInfo& info) {
    const FstParams params = GetParameter(info);
    // The parameters must be in place before words are added, and they also tell PrepareWords how
    // to mark the slots.
    FstSetParameter(handle, params);
    const auto words = PrepareWords(info, params.conv2Pinyin);
    if (!words) {
        return false;
    }
    FstAddWords(handle, *words);  // The graph is built from those that were taken.
    // Only an enrolment insists on a usable word; a grammar build goes on without one.
    if (info.mEnroll && !FstHasWakeWord(handle)) {
        ASR_LOGE("no enrolled word can be used");
        return false;
    }
    const auto out = GetFstPath(info);
    if (!out) {
        ASR_LOGE("get fst path fail");
        return false;
    }
    return FstMake(handle, *out);
}

// Keeps the whole UTF-8 characters that fit into `maxBytes`, which is less than the text has.
void CutAtCharacter(std::string& text, size_t maxBytes) {
    // UTF-8 continuation bytes have the form 10xxxxxx. The cut moves back until the first dropped
    // byte starts a character.
    const auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    while (maxBytes > 0 && isContinuation(text[maxBytes])) {
        --maxBytes;
    }
    text.resize(maxBytes);
}

bool ShortenPhrase(LexiconInfo& info) {
    const Handle handle = CreateHandle(info);
    if (!handle) {
        return false;
    }
    std::string phrase = info.phrase;
    // A longer phrase is first cut to 72 bytes in one go, as more than 72 bytes means more than 18
    // characters. After that one character goes per round: for three-byte characters, 72 becomes
    // 71 and then 69. A phrase of three bytes or less is kept whatever its phone count.
    while (phrase.size() > kChineseCharacterBytes && FstGetWordPhoneNum(handle.get(), phrase) > kMaxPhrasePhones) {
        CutAtCharacter(phrase, std::min(phrase.size() - 1, kMaxPhraseBytes));
    }
    info.phrase.swap(phrase);
    return true;
}

template <typename Action>
bool RunNoThrow(const Action& action) {
    try {
        return action();
    } catch (const std::exception& error) {
        ASR_LOGE("graph builder error: %{public}s", error.what());
        return false;
    }
}

}  // namespace

int FstMakeImpl::Update(LexiconInfo& info) {
    ASR_LOGI("Update enter");
    const int result = RunNoThrow([&] { return CreateAndBuild(info); }) ? kSuccess : kErrorGeneral;
    ASR_LOGI("update exit, ret %{public}d", result);
    return result;
}

bool FstMakeImpl::CreateAndBuild(const LexiconInfo& info) {
    const Handle handle = CreateHandle(info);
    if (!handle) {
        return false;
    }
    SetHandle(handle.get());
    // Declared after `handle`, so it is destroyed first: the pointer is withdrawn under the mutex
    // before the handle is released.
    const Utils::ScopeGuard withdraw([this] { SetHandle(nullptr); });
    return Build(handle.get(), info);
}

void FstMakeImpl::SetHandle(FstMakerWrapper* handle) {
    const std::lock_guard lock(mMutex);
    mHandle = handle;
}

void FstMakeImpl::Cancel() {
    const std::lock_guard lock(mMutex);
    // Before the handle is published or after it is withdrawn, a cancel has no effect and is not
    // remembered.
    if (mHandle != nullptr) {
        FstCancelMake(mHandle);
    }
}

int FstMakeImpl::CheckPhrase(LexiconInfo& info) {
    ASR_LOGI("CheckPhrase enter");
    if (!RunNoThrow([&] { return ShortenPhrase(info); })) {
        return -1;
    }
    ASR_LOGI("check pharse exit");
    return 0;
}

}  // namespace DodazOreduz::Speech::Asr

/*
 * Runs a normal, an optional end-to-end and a boundary decoder on phone audio, each known by its
 * channel. LoadResource gives the TDNN members a resource each and loads these side by side,
 * waiting for all. WriteAudio sends each buffer to one channel at most, chosen by the decoder mode
 * and the end-to-end switch. What the members report comes back on the composite's thread, where
 * mJudge decides whether the owner hears of it.
 */
#include "composite/phone_decoder_composite.h"

#include <future>
#include <system_error>
#include <utility>

#include "decoder/e2e_decoder.h"
#include "decoder/tdnn_nnet2_decoder.h"
#include "decoder/tdnn_nnet3_decoder.h"
#include "resource/tdnn_decoder_resource.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "PhoneDecoderComposite";

// The members are told apart by their channels.
constexpr int kMemberId = 0;

// Loads one resource on a thread of its own, which ends before the loader does.
class Kws2ResLoader {
public:
    explicit Kws2ResLoader(std::shared_ptr<DecoderResource> resource) {
        try {
            // The launch policy forces a thread; without it, the load could be put off until Wait.
            // If no thread can start, mLoaded stays invalid and Wait reports a failure.
            mLoaded = std::async(std::launch::async, LoadRes, std::move(resource));
        } catch (const std::system_error&) {
            ASR_LOGW("create res loader thread fail");
        }
    }

    // The get call empties the future, so a second Wait returns false. It also rethrows what the
    // load threw.
    bool Wait() { return mLoaded.valid() && mLoaded.get(); }

private:
    static bool LoadRes(const std::shared_ptr<DecoderResource>& resource) {
        const bool loaded = resource->LoadResource(nullptr);
        if (!loaded) {
            ASR_LOGW("LoadRes error");
        }
        return loaded;
    }

    std::future<bool> mLoaded;
};

bool ReleaseResLoader(std::vector<Kws2ResLoader> loaders) {
    bool allLoaded = true;
    for (Kws2ResLoader& loader : loaders) {
        // Goes on after a failed load, so that the other loads have also ended when the caller
        // gets the result.
        if (!loader.Wait()) {
            ASR_LOGW("load resource failed");
            allLoaded = false;
        }
    }
    return allLoaded;
}

}  // namespace

PhoneDecoderComposite::PhoneDecoderComposite() : DecoderComposite(kLogTag, Acceleration::kPassedOn) {}

PhoneDecoderComposite::~PhoneDecoderComposite() {
    InternalRelease();
}

bool PhoneDecoderComposite::CreateDecoders() {
    // A filled list means that all members were made, because AddMember empties it on a failure.
    if (!mDecoders.empty()) {
        return true;
    }
    // The first failure ends the chain. With mCompositeFeature off, the end-to-end step counts as
    // done and two members are made instead of three.
    return AddMember(GetNormalDecoder(), "Normal Conformer") &&
           (!mCompositeFeature || AddMember(MakeSharedNoThrow<E2EDecoder>(kMemberId, kChannelE2E), "E2E")) &&
           AddMember(MakeSharedNoThrow<TdnnNnet2Decoder>(kMemberId, kChannelBoundary), "Boundary KaldiNnet2");
}

std::shared_ptr<AsrDecoder> PhoneDecoderComposite::GetNormalDecoder() const {
    if (mNormalDecoderType == kDecoderTdnnNnet3) {
        return MakeSharedNoThrow<TdnnNnet3Decoder>(kMemberId, kChannelNormal);
    }
    // Other types get nnet2 with a warning. MakeResource also singles out nnet3 alone, and the two
    // must stay in step, or a decoder would get the wrong kind of resource.
    if (mNormalDecoderType != kDecoderTdnnNnet2) {
        ASR_LOGW("invalid normal decoder type:%{public}d", mNormalDecoderType);
    }
    return MakeSharedNoThrow<TdnnNnet2Decoder>(kMemberId, kChannelNormal);
}

bool PhoneDecoderComposite::AddMember(std::shared_ptr<AsrDecoder> member, const char* name) {
    if (!member) {
        ASR_LOGE("Malloc %{public}s decoder failed", name);
        mDecoders.clear();
        return false;
    }
    mDecoders.push_back(std::move(member));
    return true;
}

bool PhoneDecoderComposite::LoadResource(DecoderResourceConfigs& configs,
                                         const std::shared_ptr<LocalAsrEngineParams>& /*params*/) {
    mResourceConfigs = configs;
    mResources.clear();
    std::vector<Kws2ResLoader> loaders;
    for (const auto& member : mDecoders) {
        DecoderResourceConfigs memberConfigs = ConfigsOf(*member);
        if (member->GetChannel() == kChannelE2E) {
            member->SetLoadResource(nullptr, memberConfigs);
            continue;
        }
        const auto resource = MakeResource(*member);
        if (!resource) {
            ASR_LOGE("malloc decoder resource failed");
            // Leaving here destroys the loaders, which waits for the loads already begun.
            return false;
        }
        member->SetLoadResource(resource, memberConfigs);
        // Listed before the outcome is known, so UnloadResource also reaches a resource whose load
        // failed.
        mResources.push_back(resource);
        loaders.emplace_back(resource);
    }
    return ReleaseResLoader(std::move(loaders));
}

DecoderResourceConfigs PhoneDecoderComposite::ConfigsOf(const AsrDecoder& member) const {
    // A copy, since the boundary path is worked out anew from the normal model's directory at each
    // call. The other settings are the same for all members.
    DecoderResourceConfigs configs = mResourceConfigs;
    if (member.GetChannel() == kChannelBoundary) {
        configs.mAcMdlPath = Utils::FileUtil::GetParentDirName(configs.mAcMdlPath) + ResName::kBoundaryModel;
    }
    return configs;
}

std::shared_ptr<DecoderResource> PhoneDecoderComposite::MakeResource(const AsrDecoder& member) const {
    if (member.GetChannel() == kChannelNormal && mNormalDecoderType == kDecoderTdnnNnet3) {
        return MakeSharedNoThrow<TdnnNnet3DecoderResource>(ConfigsOf(member));
    }
    return MakeSharedNoThrow<TdnnNnet2DecoderResource>(ConfigsOf(member));
}

void PhoneDecoderComposite::UnloadResource() {
    // The members let go first, so that the resources are unloaded only after they have been taken
    // away from them.
    for (const auto& member : mDecoders) {
        DecoderResourceConfigs configs = ConfigsOf(*member);
        member->SetLoadResource(nullptr, configs);
    }
    for (const auto& resource : mResources) {
        resource->UnloadResource();
    }
    mResources.clear();
}

bool PhoneDecoderComposite::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) {
    // Comes before BeginRun, because the thread may handle events as soon as that has started it.
    Kws2CompositeInfoReset();
    return BeginRun(params);
}

bool PhoneDecoderComposite::InitMember(AsrDecoder& member, const std::shared_ptr<LocalAsrEngineParams>& params) {
    if (member.GetChannel() == kChannelE2E) {
        return member.InitDecoder(params);
    }
    return member.InitDecoder(params, /*addPitch=*/member.GetChannel() == kChannelNormal);
}

void PhoneDecoderComposite::UpdateResourceScenario(int scene, int index) {
    mSettings.mScenario = scene;
    Forward(&AsrDecoder::UpdateResourceScenario, scene, index);
}

void PhoneDecoderComposite::WriteAudio(unsigned char* buffer, int length, int offset, int size) {
    const int mode = mSettings.mDecoderMode;
    // With the switch off, the two boundary modes feed the boundary member and other modes the
    // normal one. With it on, kModeCouple feeds the end-to-end member, while
    // kModeBoundaryToCouple, like the rest, drops the audio.
    int channel = mode == kModeBoundaryToNormal || mode == kModeBoundaryToCouple ? kChannelBoundary : kChannelNormal;
    if (mEnableWriteE2E) {
        if (mode != kModeCouple) {
            ASR_LOGI("drop e2e audio. mDecoderMode:%{public}d", mode);
            return;
        }
        channel = kChannelE2E;
    }
    for (const auto& member : mDecoders) {
        if (member->GetChannel() == channel) {
            member->WriteAudio(buffer, length, offset, size);
        }
    }
}

void PhoneDecoderComposite::ProcessDecoderEvents(const Utils::Message& message) {
    try {
        if (const auto info = mJudge->ProcessDecoderEvents(message)) {
            NotifyOwner(*info);
        }
    } catch (const Json::LogicError&) {
        // Json::LogicError and std::length_error get a log line of their own; other exceptions go
        // up to the catch in CompositeThreadMain. The thread lives on in both cases.
        ASR_LOGE("process events, json logic error");
    } catch (const std::length_error&) {
        ASR_LOGE("process events, length error");
    }
}

}  // namespace DodazOreduz::Speech::Asr

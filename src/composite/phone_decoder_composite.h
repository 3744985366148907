#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "composite/decoder_composite.h"
#include "composite/two_stage_judge.h"

namespace DodazOreduz::Speech::Asr {

// The two-stage composite. Its members are the scene's TDNN decoder, an optional end-to-end decoder and the boundary
// decoder, which has a model of its own without pitch features. Each write goes to one of them, by the decoder mode and
// the end-to-end switch, and each needs its own end mark. A TwoStageJudge decides on their results.
class PhoneDecoderComposite : public DecoderComposite {
public:
    PhoneDecoderComposite();
    ~PhoneDecoderComposite() override;

    // These two come before InitBufferQueue.
    void SetCompositeFeature(bool enable) override { mCompositeFeature = enable; }
    void SetNormalDecoderType(int type) override { mNormalDecoderType = type; }

    // Loads the two models side by side. The boundary model is required in every mode.
    bool LoadResource(DecoderResourceConfigs& configs, const std::shared_ptr<LocalAsrEngineParams>& params) override;
    void UnloadResource() override;

    using DecoderComposite::InitDecoder;
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) override;
    void WriteAudio(unsigned char* buffer, int length, int offset, int size) override;

    // These outlast a run.
    void SetDecoderMode(int mode) override { mSettings.mDecoderMode = mode; }
    void SetEnableWriteE2E(bool enable) override { mEnableWriteE2E = enable; }
    void SetKws1WakeupType(int type) override { mSettings.mKws1WakeupType = type; }
    void SetSupportUnconfWord(bool enable) override { mSettings.mSupportUnconfWord = enable; }
    void UpdateResourceScenario(int scene, int index) override;

    void SetSkipFrame(bool skip) override { Forward(&AsrDecoder::SetSkipFrame, skip); }
    void SetReloadFstRes() override { Forward(&AsrDecoder::SetReloadFstRes); }
    void SetPlatformFeature(bool enable) override { Forward(&AsrDecoder::SetPlatformFeature, enable); }
    void SetNativeBind(bool bind) override { Forward(&AsrDecoder::SetNativeBind, bind); }

private:
    bool CreateDecoders() override;
    std::shared_ptr<AsrDecoder> GetNormalDecoder() const;
    bool AddMember(std::shared_ptr<AsrDecoder> member, const char* name);
    DecoderResourceConfigs ConfigsOf(const AsrDecoder& member) const;
    std::shared_ptr<DecoderResource> MakeResource(const AsrDecoder& member) const;

    void Kws2CompositeInfoReset() { mJudge.emplace(mSettings); }
    bool InitMember(AsrDecoder& member, const std::shared_ptr<LocalAsrEngineParams>& params) override;
    void ProcessDecoderEvents(const Utils::Message& message) override;

    bool mCompositeFeature = false;  // There is an end-to-end member.
    int mNormalDecoderType = kDecoderTdnnNnet2;
    std::vector<std::shared_ptr<DecoderResource>> mResources;

    std::atomic<bool> mEnableWriteE2E = false;
    TwoStageSettings mSettings;
    std::optional<TwoStageJudge> mJudge;  // Of one run, and used by its thread alone.
};

}  // namespace DodazOreduz::Speech::Asr

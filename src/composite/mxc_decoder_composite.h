#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "composite/decoder_composite.h"
#include "composite/report_holds.h"
#include "composite/result_merger.h"
#include "config/engine_settings.h"

namespace DodazOreduz::Speech::Asr {

// The decoder of the multi-channel scenes. The rows of "DecoderInfo" give each channel, or each batch of channels, a
// member; all share one model and graph set. A ResultMerger makes one wake-up of what they hear.
//
// It sends kAsrEventResult and kAsrEventReport, and nothing else.
class MxcDecoderComposite : public DecoderComposite {
public:
    MxcDecoderComposite();
    ~MxcDecoderComposite() override;

    // These two come before InitBufferQueue.
    void SetCompositeNum(int num, int maxNum) override;
    void SetDecoderInfos(const std::vector<DecoderInfo>& infos) override { mDecoderInfos = infos; }

    bool LoadResource(DecoderResourceConfigs& configs, const std::shared_ptr<LocalAsrEngineParams>& params) override;
    void UnloadResource() override;

    // Lengthens the report audio in `params` to three seconds.
    using DecoderComposite::InitDecoder;
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) override;
    void ReleaseDecoder() override;

    // One write holds 640 bytes of each channel in turn. Further blocks go only to rows that ask for them.
    void WriteAudio(unsigned char* buffer, int length, int offset, int size) override;

    // Switches the report off on all other channels.
    void SetLowThresReportFlag(int channel, bool enable) override;

    // A copy of one channel of the audio that the member saved for its latest report. From any thread.
    std::shared_ptr<unsigned char> GetCloudReportData(unsigned decoderId, int channel, int& length) override;

private:
    struct DecoderMapKey {
        int channel;
        int decoderType;

        bool operator<(const DecoderMapKey& other) const {
            return std::tie(channel, decoderType) < std::tie(other.channel, other.decoderType);
        }
    };

    struct DecoderCompInfo {
        std::shared_ptr<AsrDecoder> decoder;
        bool isBatch = false;
        // Its part of each write. There is none for the members of a row that lie beyond the host's channels.
        bool takesAudio = false;
        int64_t firstBlock = 0;
        int blockCount = 0;
        // It has had audio in this run. Without, a member never answers a sync request.
        std::atomic<bool> fed = false;
    };

    bool CreateDecoders() override;
    bool CreateSingleDecoders(const DecoderInfo& row);
    bool CreateBatchDecoder(const DecoderInfo& row) { return CreateMember(row, 0); }
    bool CreateMember(const DecoderInfo& row, int index);
    bool GetDecoderResource();

    // Makes the merger of the configured strategy.
    bool InitEventProcessFunc(const LocalAsrEngineParams& params);
    MergeContext MakeMergeContext(const LocalAsrEngineParams& params);
    uint32_t RequestSync(uint32_t chunk, uint32_t decoderId, int decoderType);
    void ProcessDecoderEvents(const Utils::Message& message) override { mMerger->ProcessDecoderEvents(message); }

    int GetDataLenOfPerChannel(int size) const;

    // Fixed once the members exist.
    int mCompositeNum = 0;
    int64_t mChannelSlotNum = 1;  // One more than the rows' channels.
    std::vector<DecoderInfo> mDecoderInfos;
    std::map<DecoderMapKey, DecoderCompInfo> mDecoderMap;
    unsigned mNextDecoderId = 0;
    bool mDecodersCreated = false;

    std::shared_ptr<DecoderResource> mDecoderResource;
    std::shared_ptr<ResultMerger> mMerger;  // Of one run, and used by its thread alone.
    ReportHolds mReportHolds;               // They outlast a run.
};

}  // namespace DodazOreduz::Speech::Asr

/*
 * Cuts multi-channel audio into blocks for its member decoders and makes one stream of events from
 * what they report. CreateDecoders turns the rows into mDecoderMap, which the audio, sync and
 * report calls search, and copies the members to mDecoders for the base class. InitDecoder makes
 * the merger before the thread that feeds it. On that thread the merger calls back through its
 * MergeContext, to ask members for a sync or to notify the owner.
 */
#include "composite/mxc_decoder_composite.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "composite/conformer_merger.h"
#include "composite/score_merger.h"
#include "compute/model_crypto.h"
#include "config/local_asr_engine_params.h"
#include "decoder/composite_decoder_factory.h"
#include "frontend/mxc_cloud_data_util.h"
#include "resource/tdnn_decoder_resource.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::MxcCloudDataUtil;

constexpr char kLogTag[] = "MxcDecoderComposite";

constexpr unsigned kMaxMembers = 20;
constexpr int kBlockBytes = MxcCloudDataUtil::kChannelBlockBytes;
constexpr uint32_t kReportAudioBuffers = 3000 / AsrDecoder::kSampleBufferMs;
constexpr uint32_t kConformerStrategy = 1;

std::set<std::string> InitMistakeCmdWordSet(const EngineSettings& settings) {
    std::set<std::string> words = settings.mistake_cmd_words_;
    // The map serves only when the word set is empty, and then its keys are the words. With the
    // set {a} and a map from b, the result is a and kMistakenCommand, which is added in either
    // case.
    if (words.empty()) {
        for (const auto& entry : settings.mistake_cmd_map_) {
            words.insert(entry.first);
        }
    }
    words.insert(WakeWord::kMistakenCommand);
    return words;
}

// The rows' numbers come from a file.
int Saturated(int64_t value) {
    // A plain cast could turn an absurd offset into a usable one: 4294967936 would wrap to 640,
    // but here it becomes INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Where a channel lies in a batch. Hosts may also name it by its audio channel.
int IndexInBatch(int channel, int firstChannel, uint32_t channelNum) {
    const int64_t index = int64_t{channel} - firstChannel;
    // In a batch of 2 whose first channel is 4, channel 5 has index 1. Channel 1 gives -3, which
    // lies outside, so the remainder 1 % 2 = 1 is taken.
    return static_cast<int>(index >= 0 && index < channelNum ? index : static_cast<uint32_t>(channel) % channelNum);
}

}  // namespace

MxcDecoderComposite::MxcDecoderComposite() : DecoderComposite(kLogTag, Acceleration::kIgnored) {}

MxcDecoderComposite::~MxcDecoderComposite() {
    InternalRelease();
    ModelCrypto::ReleaseModelCrypto();
}

void MxcDecoderComposite::SetCompositeNum(int num, int maxNum) {
    mCompositeNum = std::min(num, maxNum);
    ASR_LOGI("SetCompositeNum, %{public}d, maxNum: %{public}d", mCompositeNum, maxNum);
}

bool MxcDecoderComposite::CreateDecoders() {
    if (mCompositeNum < 1) {
        ASR_LOGE("Invalid composite num %{public}d", mCompositeNum);
        return false;
    }
    if (mDecodersCreated) {
        ASR_LOGW("decoders has created, no need create again");
        return true;
    }
    for (const DecoderInfo& row : mDecoderInfos) {
        if (!(row.isBatch ? CreateBatchDecoder(row) : CreateSingleDecoders(row))) {
            ASR_LOGE("Create decoder failed decoderType %{public}d", row.decoderType);
            return false;
        }
        // The sum starts from 1, so rows of 4 and 2 channels make 7. A negative count adds
        // nothing.
        mChannelSlotNum += std::max(row.channelNum, 0);
    }
    for (const auto& [key, member] : mDecoderMap) {
        mDecoders.push_back(member.decoder);
    }
    ASR_LOGI("create decoders cmpl, %{public}u", static_cast<unsigned>(mDecoders.size()));
    mDecodersCreated = true;
    return true;
}

bool MxcDecoderComposite::CreateSingleDecoders(const DecoderInfo& row) {
    for (int index = 0; index < row.channelNum; ++index) {
        if (!CreateMember(row, index)) {
            return false;
        }
    }
    return true;
}

// The member for the row's `index`th channel, or for its whole batch.
bool MxcDecoderComposite::CreateMember(const DecoderInfo& row, int index) {
    // Ids run from 0 to 19. A row that repeats a channel and type uses one up too, although its
    // decoder is dropped.
    if (mNextDecoderId == kMaxMembers) {
        ASR_LOGE("create %{public}s decoder failed, invalid decoder id", row.isBatch ? "batch" : "single");
        return false;
    }
    const unsigned id = mNextDecoderId++;
    const int channel = Saturated(int64_t{row.channel} + index);
    const int channelNum = row.isBatch ? row.channelNum : 1;
    auto decoder =
        CompositeDecoderFactory::CreateDecoder(static_cast<DecoderType>(row.decoderType), id, channel, channelNum);
    if (!decoder) {
        return false;
    }
    decoder->SetDataChannelNum(channelNum);

    // A row that repeats a channel and type changes nothing for the member that has them.
    if (const auto [entry, isNew] = mDecoderMap.try_emplace({channel, row.decoderType}); isNew) {
        // The atomic in DecoderCompInfo rules out copy and move, so try_emplace makes the entry in
        // place and it is filled here.
        DecoderCompInfo& member = entry->second;
        member.decoder = std::move(decoder);
        member.isBatch = row.isBatch;
        // With 2 host channels, a row of 4 has members 0 and 1 take audio, while 2 and 3 get none.
        // A batch has index 0, so it takes audio.
        member.takesAudio = index < mCompositeNum;
        member.firstBlock = int64_t{row.dataIndex} + index;
        member.blockCount = channelNum;
    }
    ASR_LOGI("create %{public}s decoder id: %{public}u, channel %{public}d, decoderType %{public}d",
             row.isBatch ? "batch decoder succ," : "single decoder:", id, channel, row.decoderType);
    return true;
}

bool MxcDecoderComposite::LoadResource(DecoderResourceConfigs& configs,
                                       const std::shared_ptr<LocalAsrEngineParams>& params) {
    mResourceConfigs = configs;
    if (!GetDecoderResource()) {
        ASR_LOGE("creat DecoderResource fail");
        return false;
    }
    if (!mDecoderResource->LoadResource(params)) {
        return false;
    }
    Forward(&AsrDecoder::SetLoadResource, mDecoderResource, configs);
    return true;
}

// There is one resource for all, so nnet2 members beside an nnet3 one refuse to start.
bool MxcDecoderComposite::GetDecoderResource() {
    // The first nnet3 or conformer row decides. If that is a conformer, no resource is made here;
    // if there is no such row, nnet2 is used.
    const auto row = std::find_if(mDecoderInfos.begin(), mDecoderInfos.end(), [](const DecoderInfo& info) {
        return info.decoderType == kDecoderTdnnNnet3 || info.decoderType == kDecoderConformer;
    });
    if (row == mDecoderInfos.end()) {
        mDecoderResource = MakeSharedNoThrow<TdnnNnet2DecoderResource>(mResourceConfigs);
    } else if (row->decoderType == kDecoderTdnnNnet3) {
        mDecoderResource = MakeSharedNoThrow<TdnnNnet3DecoderResource>(mResourceConfigs);
    }
    return mDecoderResource != nullptr;
}

void MxcDecoderComposite::UnloadResource() {
    if (mDecoderResource) {
        // The members let go of the resource before it unloads, and the exchange leaves null, so a
        // second call does nothing.
        Forward(&AsrDecoder::SetLoadResource, nullptr, mResourceConfigs);
        std::exchange(mDecoderResource, nullptr)->UnloadResource();
    }
}

bool MxcDecoderComposite::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) {
    if (!params) {
        ASR_LOGE("init decoder failed, invalid params");
        return false;
    }
    mReportHolds.SetLength(params->cloud_report_params_.report_hold_count_);
    params->report_audio_blocks_ = kReportAudioBuffers;
    // The merger must exist before BeginRun starts the thread, which calls it without a null
    // check. The members get the same params object, so the report length has to be set by now as
    // well.
    return InitEventProcessFunc(*params) && BeginRun(params);
}

bool MxcDecoderComposite::InitEventProcessFunc(const LocalAsrEngineParams& params) {
    if (params.composite_wakeup_strategy_ == kConformerStrategy) {
        mMerger = MakeSharedNoThrow<ConformerMerger>(MakeMergeContext(params));
    } else {
        mMerger = MakeSharedNoThrow<ScoreMerger>(MakeMergeContext(params));
    }
    return mMerger != nullptr;
}

MergeContext MxcDecoderComposite::MakeMergeContext(const LocalAsrEngineParams& params) {
    MergeContext context;
    context.compositeNum = mCompositeNum;
    context.channelSlotNum = mChannelSlotNum;
    for (const auto& [key, member] : mDecoderMap) {
        context.decoderTypes[member.decoder->GetDecoderId()] = key.decoderType;
    }
    context.mistakeCmdWords = InitMistakeCmdWordSet(params);
    // These functions hold a bare this, so the merger must not outlive the composite.
    context.requestSync = [this](uint32_t chunk, uint32_t id, int type) { return RequestSync(chunk, id, type); };
    context.beginReportHold = [this](ReportHolds::Side side) { return mReportHolds.TryBegin(side); };
    context.selfDefWakeupWord = [path = mResourceConfigs.mOnlineLexiconResPath + "/" + ResName::kWakeupWord] {
        return GetSelfDefWakeupWords(path);
    };
    context.notify = [this](const MsgInfo& info) { NotifyOwner(info); };
    return context;
}

uint32_t MxcDecoderComposite::RequestSync(uint32_t chunk, uint32_t decoderId, int decoderType) {
    uint32_t asked = 0;
    for (const auto& [key, member] : mDecoderMap) {
        // With four members, three of them fed and one of those asking, the result is 2. The flag
        // is atomic because WriteAudio sets it on the writer's thread while this runs on the
        // composite's.
        if (member.fed && member.decoder->GetDecoderId() != decoderId) {
            member.decoder->SetSyncChunk(chunk, decoderType);
            ++asked;
        }
    }
    return asked;
}

void MxcDecoderComposite::ReleaseDecoder() {
    InternalRelease();
    // The thread uses the merger until it has quit, so this waits for the join. Clearing the flags
    // below keeps the next run from asking members that have had no audio in it.
    mMerger.reset();
    for (auto& [key, member] : mDecoderMap) {
        member.fed = false;
    }
}

void MxcDecoderComposite::WriteAudio(unsigned char* buffer, int length, int offset, int size) {
    if (mCompositeNum < 1) {
        ASR_LOGE("Invalid composite num %{public}d", mCompositeNum);
        return;
    }
    // Kept in 64 bits, since the row numbers could overflow an int in the products below. For 2
    // channels and 1280 bytes at offset 0, the member with firstBlock 1 gets bytes 640 to 1279.
    const int64_t blockBytes = GetDataLenOfPerChannel(size);
    for (auto& [key, member] : mDecoderMap) {
        if (!member.takesAudio) {
            continue;
        }
        // The member refuses a part that lies outside the buffer.
        const int64_t start = offset + blockBytes * member.firstBlock;
        const int64_t bytes = blockBytes * member.blockCount;
        // The flag is set before the write, so a result that comes out of it already finds this
        // member among those to ask.
        if (bytes > 0 && start >= 0 && start + bytes <= length) {
            member.fed = true;
        }
        member.decoder->WriteAudio(buffer, length, Saturated(start), Saturated(bytes));
    }
    mReportHolds.CountWrite();
}

int MxcDecoderComposite::GetDataLenOfPerChannel(int size) const {
    if (const int remainder = size % mCompositeNum; remainder != 0) {
        ASR_LOGW("missing %{public}d byte data", remainder);
    }
    if (size < 1) {
        return 0;
    }
    // For 2 channels, 1280 bytes hold two blocks and give 640 each. 1920 hold three, so the size
    // stays 640 and the third block is left to rows that start at block 2. 1300 still count as two
    // and give 650 each.
    return size / kBlockBytes == mCompositeNum ? size / mCompositeNum : kBlockBytes;
}

void MxcDecoderComposite::SetLowThresReportFlag(int channel, bool enable) {
    for (const auto& [key, member] : mDecoderMap) {
        member.decoder->SetLowThresReportFlag(channel, enable && key.channel == channel);
    }
}

std::shared_ptr<unsigned char> MxcDecoderComposite::GetCloudReportData(unsigned decoderId, int channel, int& length) {
    ASR_LOGI("get cloud report data, decoder id: %{public}u, channel id: %{public}d", decoderId, channel);
    for (const auto& [key, member] : mDecoderMap) {
        // A batch member matches by id alone, since it serves several channels under the key of
        // its first.
        if (member.decoder->GetDecoderId() != decoderId || (!member.isBatch && key.channel != channel)) {
            continue;
        }
        const ReportAudio audio = member.decoder->GetReportData();
        const auto bytes = static_cast<int>(audio.bytes / audio.channelNum);
        auto copy = member.isBatch
                        ? MxcCloudDataUtil::GetCloudReportDataForBatch(
                              audio.data, IndexInBatch(channel, key.channel, audio.channelNum), bytes, audio.channelNum)
                        : MxcCloudDataUtil::GetCloudReportData(audio.data, bytes);
        // The caller's length stays as it was when there is no copy.
        if (copy) {
            length = bytes;
        }
        return copy;
    }
    return nullptr;
}

}  // namespace DodazOreduz::Speech::Asr

#pragma once

#include <iosfwd>
#include <string>

#include "resource/decoder_resource_configs.h"
#include "resource/kaldi_decoder_resource.h"
#include "toolkit/nnet2/am_nnet.h"
#include "toolkit/nnet3/am_nnet_simple.h"

namespace DodazOreduz::Speech::Asr {

// Finds and reads a scene's acoustic model and graph set. Every path names a plain file.
class TdnnDecoderResource : public KaldiDecoderResource {
public:
    explicit TdnnDecoderResource(const DecoderResourceConfigs& configs);

    // Without a model path it loads the graph set alone. It does not read `params`.
    bool LoadResource(const std::shared_ptr<LocalAsrEngineParams>& params) override;

    // Changes to the wake-up set that mIndex selects among those built on the device, if that set can be used.
    void ReloadFstResource() override;

    // The scene's own folder if it exists; for a keyword scene, failing that, its entry in the wake-up list.
    bool GetFstPaths(FstPaths& paths) const;

protected:
    virtual bool LoadNnetModel(std::istream& is, bool binary, bool half) = 0;

private:
    bool GetKwsFstPaths(FstPaths& paths) const;
    bool BelongsToModel(const FstPaths& paths) const;
    bool LoadModel(const std::string& path, bool half);
};

class TdnnNnet2DecoderResource : public TdnnDecoderResource {
public:
    using TdnnDecoderResource::TdnnDecoderResource;

    kaldi::nnet2::AmNnet mAmNnet;

private:
    bool LoadNnetModel(std::istream& is, bool binary, bool half) override;
};

class TdnnNnet3DecoderResource : public TdnnDecoderResource {
public:
    using TdnnDecoderResource::TdnnDecoderResource;

    kaldi::nnet3::AmNnetSimple mAmNnet;

private:
    bool LoadNnetModel(std::istream& is, bool binary, bool half) override;
};

}  // namespace DodazOreduz::Speech::Asr

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DodazOreduz::Speech::Asr {

class LocalAsrEngineParams;

// The models and graphs of a decoder. Failures are logged and returned, never thrown.
class DecoderResource {
public:
    DecoderResource() = default;
    DecoderResource(const DecoderResource&) = delete;
    DecoderResource& operator=(const DecoderResource&) = delete;
    virtual ~DecoderResource() = default;

    virtual bool LoadResource(const std::shared_ptr<LocalAsrEngineParams>& params) = 0;
    virtual void UnloadResource() = 0;

    // Exchanges the graph set and keeps the models.
    virtual void ReloadFstResource() {}

    // Only large-vocabulary resources have rescoring graphs and replaceable parts.
    virtual bool LoadRescoreRes() { return true; }
    virtual bool LoadUpdateRes(const std::string& /*path*/, std::vector<std::pair<void*, void*>>& /*graphs*/) {
        return true;
    }
};

}  // namespace DodazOreduz::Speech::Asr

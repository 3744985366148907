#pragma once

#include <memory>
#include <string>

#include "dodaz_asr/asr_engine.h"

namespace DodazOreduz::Speech::Asr {

class EngineCore;
struct EngineParts;

// The on-device engine, for hosts that link the library; those that load it call CreateAsrEngine.
class LocalAsrEngine : public AsrEngine {
public:
    LocalAsrEngine();
    // For use inside the library: an engine with another decoder or graph builder.
    explicit LocalAsrEngine(const EngineParts& parts);
    ~LocalAsrEngine() override;
    LocalAsrEngine(const LocalAsrEngine&) = delete;
    LocalAsrEngine& operator=(const LocalAsrEngine&) = delete;

    void SetListener(std::shared_ptr<AsrEngineListener> listener) override;
    int InitEngine(std::string params) override;
    void SetParameter(std::string params) override;
    std::string GetParameter(std::string params) override;
    void UpdateLexicon(std::string params) override;
    void StartRecognize(std::string params) override;
    void WriteAudio(unsigned char* data, int length, int offset, int count) override;
    void StopRecognize() override;
    void CancelRecognize() override;
    void CancelUpdateLexicon() override;
    void DestroyEngine() override;
    void UnloadModel() override;
    int CheckPhraseValid(LexiconInfo& info) override;
    bool UpdateLexiconSync(LexiconInfo& info) override;
    void CancelUpdateLexiconSync() override;
    std::shared_ptr<unsigned char> GetCloudReportData(unsigned decoderId, int channelId, int& length) override;

private:
    std::shared_ptr<EngineCore> mCore;
};

}  // namespace DodazOreduz::Speech::Asr

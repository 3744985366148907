#pragma once

#include <memory>
#include <string>

#include "dodaz_asr/asr_engine_listener.h"
#include "dodaz_asr/error_code.h"
#include "dodaz_asr/lexicon_info.h"
#include "dodaz_asr/scene.h"

namespace DodazOreduz::Speech::Asr {

// A speech recogniser. Any thread may call any operation; none throws. A call that does not fit the engine's state
// is logged and changes nothing. The JSON texts are described in docs/host-api.md.
class AsrEngine {
public:
    virtual ~AsrEngine() = default;

    virtual void SetListener(std::shared_ptr<AsrEngineListener> listener) = 0;

    // Begins to initialise a new or destroyed engine; kEventInitFinished tells the outcome. Returns 0, also if the
    // engine is initialised already, or kErrorGeneral, in which case no event follows.
    // After any failure the engine must be destroyed before it can be initialised again.
    virtual int InitEngine(std::string params) = 0;

    virtual void SetParameter(std::string params) = 0;

    // The version of the model that "acousticsModel" names; empty if it has none.
    virtual std::string GetParameter(std::string params) = 0;

    // Begins to build a graph in the background; kEventLexiconUpdated or kEventError follows.
    virtual void UpdateLexicon(std::string params) = 0;

    // Begins a recognition; kEventStarted or kEventError follows. Audio may be written at once.
    virtual void StartRecognize(std::string params) = 0;

    // Queues `count` bytes from `offset` of the `length` bytes at `data`: 16 kHz, 16-bit PCM. A count of 0 marks the
    // end of the audio. It never waits for the decoder: what does not fit the queue is lost.
    virtual void WriteAudio(unsigned char* data, int length, int offset, int count) = 0;

    // Ends the recognition with the result of what has been decoded. Audio that is still queued is dropped.
    virtual void StopRecognize() = 0;

    // Ends the recognition without a result.
    virtual void CancelRecognize() = 0;

    virtual void CancelUpdateLexicon() = 0;

    // Ends all work and frees the engine's threads and resources. The destructor does the same.
    virtual void DestroyEngine() = 0;

    // Frees the resources that the large-vocabulary scenes keep between recognitions.
    virtual void UnloadModel() = 0;

    // The graph builder's verdict on `info.phrase`; -1 if the call is refused.
    virtual int CheckPhraseValid(LexiconInfo& info) = 0;

    // Builds a graph set on the caller's thread; the next start loads it.
    virtual bool UpdateLexiconSync(LexiconInfo& info) = 0;

    // Asks a running UpdateLexiconSync, from another thread, to give up.
    virtual void CancelUpdateLexiconSync() = 0;

    // The audio of a kEventReport, with its size in `length`; empty if there is none.
    virtual std::shared_ptr<unsigned char> GetCloudReportData(unsigned decoderId, int channelId, int& length) = 0;
};

extern "C" {

// A new engine, or null if memory runs out. Up to five engines of a process can recognise at once.
AsrEngine* CreateAsrEngine();
void DestroyAsrEngine(AsrEngine* engine);

// The version of this interface: 1.
int GetAsrEngineVer();

}  // extern "C"

}  // namespace DodazOreduz::Speech::Asr

#pragma once

#include <memory>
#include <string>

#include "dodaz_asr/asr_engine_listener.h"

// Functions with unmangled names that drive one process-wide engine in the two call scenes. Every other scene needs
// an AsrEngine. They return an AdapterResult; the engine's own outcome arrives at the listener as a HostCode.
namespace DodazOreduz::Speech::Asr {

enum AdapterResult : int {
    kAdapterOk = 0,
    kAdapterBadHandle = -1,
    kAdapterBadArgument = -2,
};

// What the listener of these functions gets in place of an EngineEvent; parameters and text are the event's.
enum HostCode : int {
    kHostInitFinished = 0,
    kHostResult = 2,
    kHostEnded = 3,
    kHostError = 4,
    kHostOther = 5,
};

struct AsrHandle;

extern "C" {

// The one handle, made on the first call; null if memory runs out.
AsrHandle* Create();

int SetListener(AsrHandle* handle, std::shared_ptr<AsrEngineListener> listener);

// `path` is the scene's graph folder, RESOURCES/fst/incomingcall or RESOURCES/fst/tavix.
// May also return what AsrEngine::InitEngine does.
int InitEngine(AsrHandle* handle, const std::string& path);

// `param` is "scenario_type=N".
int StartRecognize(AsrHandle* handle, const std::string& param);

int WriteAudio(AsrHandle* handle, unsigned char* data, int length, int offset, int count);

// `param` is "key=value". The value reaches the engine as a string, so keys that need another type have no effect.
int SetParameter(AsrHandle* handle, const std::string& param);

int StopRecognize(AsrHandle* handle);
int CancelRecognize(AsrHandle* handle);

// Frees the engine and the handle. Returns 0, even for a bad handle.
int DestroyEngine(AsrHandle* handle);

}  // extern "C"

}  // namespace DodazOreduz::Speech::Asr

#pragma once

namespace DodazOreduz::Speech::Asr {

// The codes that the engine's operations return and its events carry.
enum ErrorCode : int {
    kSuccess = 0,
    kErrorGeneral = 10001,
    kErrorComponent = 10003,  // A decoder, listener or resource could not be set up.
    kErrorLoadResource = 10004,
    kErrorBadParams = 10008,
    kErrorNoMemory = 10011,       // No lexicon builder or no sample buffers; the host sees kErrorGeneral.
    kErrorCreateDecoder = 10012,  // The host sees kErrorGeneral.
    kErrorStartDecoding = 10013,
    kErrorTooManyEngines = 10015,
    kErrorTimeout = 10017,
};

}  // namespace DodazOreduz::Speech::Asr

#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

class E2EDecoder;

// The inner decoder of an E2EDecoder: it turns sample buffers into features and runs the network.
// It lives for one run, on the owner's decoding thread.
class Decoder {
public:
    explicit Decoder(E2EDecoder& owner) : mOwner(owner) {}
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    virtual void Decode(const unsigned char* bytes, unsigned size) = 0;

    // Called once, when the loop has ended for whatever reason.
    virtual void FinalDecodeProcess() = 0;

    // What follows is not to be joined to what went before.
    virtual void Reset() {}

protected:
    void HandleResult(const std::string& result);

    // Whether the run was stopped or cancelled, and so gets no final result.
    bool WasInterrupted() const;

    E2EDecoder& mOwner;
};

}  // namespace DodazOreduz::Speech::Asr

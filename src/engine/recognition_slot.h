#pragma once

namespace DodazOreduz::Speech::Asr {

// An engine's place among the engines of the process that are recognising.
class RecognitionSlot {
public:
    static constexpr unsigned long kCount = 5;

    RecognitionSlot() = default;
    RecognitionSlot(const RecognitionSlot&) = delete;
    RecognitionSlot& operator=(const RecognitionSlot&) = delete;
    ~RecognitionSlot() { Release(); }

    // False if all places are taken.
    bool Acquire();
    void Release();

private:
    bool mHeld = false;
};

}  // namespace DodazOreduz::Speech::Asr

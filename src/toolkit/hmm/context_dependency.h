#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace kaldi {

// The phonetic decision tree: which pdf a phone uses in a given context.
class ContextDependency {
public:
    // Throws on damaged input, leaving the tree as it was. Only moves forward in the stream and stops at the tree's
    // last token, so the stream needs neither putback nor seeking, and anything may follow.
    void Read(std::istream& in, bool binary);
    void Write(std::ostream& out, bool binary) const;

    int32_t ContextWidth() const { return mContextWidth; }
    int32_t CentralPosition() const { return mCentralPosition; }

    // `window` holds ContextWidth() phones, 0 beyond the utterance's edges. False if the tree has no answer.
    bool Compute(const std::vector<int32_t>& window, int32_t pdfClass, int32_t* pdf) const;

private:
    int32_t mContextWidth = 0;
    int32_t mCentralPosition = 0;
};

}  // namespace kaldi

/*
 * Walks the tokens of a component record in either direction, looking at most one token ahead when
 * reading. Next holds a token in mNext until Expect takes it, so a field can be tested for without
 * being lost; an empty mNext means that none is held.
 */
#include "toolkit/nnet2/archive.h"

#include <utility>

#include "toolkit/io/error.h"

namespace kaldi::nnet2 {

Archive::Archive(std::istream& is, bool binary, bool half, std::string_view type)
    : mInput(&is), mBinary(binary), mHalf(half), mOpening("<" + std::string(type) + ">") {
    // If the opening token was consumed earlier, this one belongs to the first field and stays in
    // mNext.
    mAtFirstToken = Next() != mOpening;
    if (!mAtFirstToken) {
        mNext.clear();
    }
}

Archive::Archive(std::ostream& os, bool binary, bool half, std::string_view type)
    : mOutput(&os), mBinary(binary), mHalf(half), mOpening("<" + std::string(type) + ">") {
    WriteToken(os, binary, mOpening);
}

// Where allowed, a record opened by <X> may end in a second <X>, which Next has by then taken from
// the stream.
void Archive::Close() {
    const std::string closing = "</" + mOpening.substr(1);
    if (mOutput != nullptr) {
        WriteToken(*mOutput, mBinary, closing);
    } else if (!mMayCloseByOpening || Next() != mOpening) {
        Expect(closing);
    }
}

const std::string& Archive::Next() {
    if (mNext.empty()) {
        ReadToken(*mInput, mBinary, &mNext);
    }
    return mNext;
}

void Archive::Expect(std::string_view token) {
    // Only at the first token can a mismatch also mean a wrong opening, so that message names
    // both.
    const bool first = std::exchange(mAtFirstToken, false);
    if (mNext.empty()) {
        ExpectToken(*mInput, mBinary, token);
    } else if (mNext == token) {
        mNext.clear();
    } else if (first) {
        KALDI_ERROR("Expecting token ", mOpening, " or ", token, " but got ", mNext);
    } else {
        FailOnToken(token, mNext);
    }
}

// Half-precision files hold the statistics as doubles; ordinary ones hold floats, as Kaldi writes them.
void Archive::Write(const Vector<double>& vector) {
    if (mHalf || !mBinary) {
        vector.Write(*mOutput, mBinary);
    } else {
        Write(Vector<float>(std::vector<float>(vector.begin(), vector.end())));
    }
}

}  // namespace kaldi::nnet2

#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/io/basic_io.h"
#include "toolkit/matrix/matrix.h"

namespace kaldi::nnet2 {

// Reads or writes the fields of one component record, each a token and a value, so that a component spells out its
// format once. Raises a toolkit error where the stream does not hold what is asked for.
class Archive {
public:
    // The record's opening token may have been consumed already.
    Archive(std::istream& is, bool binary, bool half, std::string_view type);
    Archive(std::ostream& os, bool binary, bool half, std::string_view type);

    template <typename T>
    void Field(std::string_view token, T& value) {
        if (mOutput != nullptr) {
            WriteToken(*mOutput, mBinary, token);
            Write(value);
        } else {
            Expect(token);
            Read(value);
        }
    }

    // A field that is always written but that old files lack: `value` then becomes `absent`.
    template <typename T>
    void Optional(std::string_view token, T& value, T absent = T()) {
        if (mOutput != nullptr || Next() == token) {
            Field(token, value);
        } else {
            value = absent;
        }
    }

    // A field that only old files have. True if it was read.
    template <typename T>
    bool Obsolete(std::string_view token, T& value) {
        if (mOutput != nullptr || Next() != token) {
            return false;
        }
        Field(token, value);
        return true;
    }

    // For a type whose old records end with their opening token.
    void AllowClosingByOpeningToken() { mMayCloseByOpening = true; }

    void Close();

private:
    const std::string& Next();
    void Expect(std::string_view token);

    template <typename T>
    void Read(T& value) {
        ReadBasicType(*mInput, mBinary, &value);
    }
    void Read(std::vector<int32>& values) { ReadIntegerVector(*mInput, mBinary, &values); }
    void Read(Matrix<float>& matrix) { matrix.Read(*mInput, mBinary, false, mHalf); }
    void Read(Vector<float>& vector) { vector.Read(*mInput, mBinary, false, mHalf); }
    // Training statistics are never stored as halves.
    void Read(Vector<double>& vector) { vector.Read(*mInput, mBinary); }

    template <typename T>
    void Write(const T& value) {
        WriteBasicType(*mOutput, mBinary, value);
    }
    void Write(const std::vector<int32>& values) { WriteIntegerVector(*mOutput, mBinary, values); }
    void Write(const Matrix<float>& matrix) { matrix.Write(*mOutput, mBinary, mHalf); }
    void Write(const Vector<float>& vector) { vector.Write(*mOutput, mBinary, mHalf); }
    void Write(const Vector<double>& vector);

    std::istream* mInput = nullptr;
    std::ostream* mOutput = nullptr;
    const bool mBinary;
    const bool mHalf;
    const std::string mOpening;
    std::string mNext;  // a token that has been looked at but not taken
    bool mAtFirstToken = false;
    bool mMayCloseByOpening = false;
};

}  // namespace kaldi::nnet2

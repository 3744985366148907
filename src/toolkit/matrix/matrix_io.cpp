// The records of matrices and vectors.
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <type_traits>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"
#include "toolkit/io/half.h"
#include "toolkit/matrix/matrix.h"

namespace kaldi {
namespace {

template <typename Real>
using OtherReal = std::conditional_t<std::is_same_v<Real, float>, double, float>;

template <typename Real>
constexpr char kWidthLetter = std::is_same_v<Real, float> ? 'F' : 'D';

template <typename Real>
std::string RecordToken(char kind) {
    return {kWidthLetter<Real>, kind};
}

template <typename Real>
void WriteValues(std::ostream& os, bool binary, bool half, const Real* values, int32 count) {
    if (!binary) {
        std::for_each(values, values + count, [&os](Real value) { WriteBasicType(os, false, value); });
    } else if (half) {
        HalfWrite(os, values, count);
    } else {
        os.write(reinterpret_cast<const char*>(values), count * sizeof(Real));
    }
}

// Reads one matrix or vector record.
class RecordReader {
public:
    RecordReader(std::istream& is, const char* kind, bool half)
        : mIs(is), mKind(kind), mHalf(half), mStart(Position()) {}

    template <typename Real>
    Vector<Real> ReadVector(bool binary) {
        if (!binary) {
            return Vector<Real>(ReadText<Real>([](size_t) {}));
        }
        if (mIs.peek() == kWidthLetter<OtherReal<Real>>) {
            const auto other = ReadVector<OtherReal<Real>>(binary);
            return Vector<Real>(std::vector<Real>(other.begin(), other.end()));
        }
        Expect(RecordToken<Real>('V'));
        const auto dim = ReadBasicType<int32>(mIs, true);
        Vector<Real> vector;
        if (Holds<Real>(dim)) {
            vector.Resize(dim);
            if (ReadValues(vector.Data(), dim)) {
                return vector;
            }
        }
        Fail(Concat("Error reading vector data (binary mode); truncated stream? (size = ", dim, ")"));
    }

    template <typename Real>
    Matrix<Real> ReadMatrix(bool binary) {
        if (!binary) {
            return ReadTextMatrix<Real>();
        }
        if (mIs.peek() == 'C') {
            return Convert<Real>(ReadCompressed());
        }
        if (mIs.peek() == kWidthLetter<OtherReal<Real>>) {
            return Convert<Real>(ReadMatrix<OtherReal<Real>>(binary));
        }
        Expect(RecordToken<Real>('M'));
        const auto rows = ReadBasicType<int32>(mIs, true);
        const auto cols = ReadBasicType<int32>(mIs, true);
        const int64 size = ElementCount(rows, cols);
        if (Holds<Real>(size)) {
            Matrix<Real> matrix(rows, cols);
            if (ReadValues(matrix.Data(), size)) {
                return matrix;
            }
        }
        Fail(Concat(": truncated stream? (size = ", rows, " x ", cols, ")"));
    }

private:
    struct CompressedHeader {
        float min;
        float range;
        int32 rows;
        int32 cols;

        template <typename Code>
        float Decode(Code code) const {
            return min + range * (1.0f / std::numeric_limits<Code>::max()) * code;
        }
    };

    int64 Position() const { return mIs.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in); }

    [[noreturn]] void Fail(const std::string& detail) const {
        KALDI_ERROR("Failed to read ", mKind, " from stream.  ", detail, " File position at start is ", mStart,
                    ", currently ", Position());
    }

    [[noreturn]] void FailOnType(const std::string& expected, const std::string& token) const {
        constexpr size_t kLongestShown = 20;
        const std::string shown = token.size() > kLongestShown ? token.substr(0, kLongestShown - 3) + "..." : token;
        Fail(": Expected token " + expected + ", got " + shown);
    }

    void Expect(const std::string& expected) {
        std::string token;
        ReadToken(mIs, true, &token);
        if (token != expected) {
            FailOnType(expected, token);
        }
    }

    // A matrix without rows has no columns either; otherwise no payload would bound its other size.
    int64 ElementCount(int32 rows, int32 cols) const {
        if (rows < 0 || cols < 0 || (rows == 0) != (cols == 0)) {
            Fail(Concat(": invalid size ", rows, " x ", cols));
        }
        return int64{rows} * cols;
    }

    template <typename Real>
    bool Holds(int64 count) {
        return StreamHolds(mIs, count, mHalf ? sizeof(uint16_t) : sizeof(Real));
    }

    template <typename Real>
    bool ReadValues(Real* values, int64 count) {
        if (mHalf) {
            HalfRead(mIs, values, count);
        } else {
            mIs.read(reinterpret_cast<char*>(values), count * sizeof(Real));
        }
        return !mIs.fail();
    }

    template <typename Real, typename From>
    static Matrix<Real> Convert(const Matrix<From>& from) {
        Matrix<Real> matrix(from.NumRows(), from.NumCols());
        std::copy(from.Data(), from.RowData(from.NumRows()), matrix.Data());
        return matrix;
    }

    // The numbers between the brackets. `endRow` gets the count so far at each line end, ';' and the closing bracket.
    template <typename Real, typename EndRow>
    std::vector<Real> ReadText(EndRow endRow) {
        if (Peek(mIs, false) != '[') {
            Fail(": Expected \"[\", got \"" + ReadWord(mIs) + "\"");
        }
        mIs.get();
        std::vector<Real> values;
        for (int next = 0; next != ']';) {
            next = mIs.peek();
            if (next == '\n' || next == ';' || next == ']') {
                mIs.get();
                endRow(values.size());
            } else if (next == ' ' || next == '\t' || next == '\r') {
                mIs.get();
            } else {
                const std::string word = ReadWord(mIs);
                const std::optional<Real> value = ParseNumber<Real>(word);
                if (!value) {
                    Fail(": Expected a number, got \"" + word + "\"");
                }
                values.push_back(*value);
            }
        }
        return values;
    }

    template <typename Real>
    Matrix<Real> ReadTextMatrix() {
        size_t rows = 0;
        size_t cols = 0;
        const std::vector<Real> values = ReadText<Real>([&](size_t count) {
            if (count == rows * cols) {
                return;  // an empty line
            }
            cols = rows == 0 ? count : cols;
            if (count != ++rows * cols) {
                Fail(Concat(": Matrix has inconsistent #cols in row ", rows - 1));
            }
        });
        Matrix<Real> matrix(static_cast<int32>(rows), static_cast<int32>(cols));
        std::copy(values.begin(), values.end(), matrix.Data());
        return matrix;
    }

    template <typename T>
    std::vector<T> ReadBare(int64 count) {
        if (StreamHolds(mIs, count, sizeof(T))) {
            std::vector<T> items(count);
            if (mIs.read(reinterpret_cast<char*>(items.data()), count * sizeof(T))) {
                return items;
            }
        }
        Fail(": truncated compressed matrix");
    }

    Matrix<float> ReadCompressed() {
        std::string token;
        ReadToken(mIs, true, &token);
        if (token != "CM" && token != "CM2" && token != "CM3") {
            FailOnType("CM, CM2 or CM3", token);
        }
        const CompressedHeader header = ReadBare<CompressedHeader>(1).front();
        if (token == "CM") {
            return ReadColumnCodes(header);
        }
        return token == "CM2" ? ReadLinearCodes<uint16_t>(header) : ReadLinearCodes<uint8_t>(header);
    }

    template <typename Code>
    Matrix<float> ReadLinearCodes(const CompressedHeader& header) {
        const std::vector<Code> codes = ReadBare<Code>(ElementCount(header.rows, header.cols));
        Matrix<float> matrix(header.rows, header.cols);
        std::transform(codes.begin(), codes.end(), matrix.Data(), [&header](Code code) { return header.Decode(code); });
        return matrix;
    }

    // Each column has the values of four anchor codes; the codes between them are interpolated.
    Matrix<float> ReadColumnCodes(const CompressedHeader& header) {
        constexpr std::array<int, 4> kAnchors = {0, 64, 192, 255};
        const int64 size = ElementCount(header.rows, header.cols);
        const auto anchorValues = ReadBare<std::array<uint16_t, kAnchors.size()>>(header.cols);
        const auto codes = ReadBare<uint8_t>(size);
        Matrix<float> matrix(header.rows, header.cols);
        auto code = codes.begin();
        for (int32 col = 0; col < header.cols; ++col) {
            for (int32 row = 0; row < header.rows; ++row, ++code) {
                const size_t upper = std::lower_bound(kAnchors.begin() + 1, kAnchors.end(), *code) - kAnchors.begin();
                const float low = header.Decode(anchorValues[col][upper - 1]);
                const float high = header.Decode(anchorValues[col][upper]);
                const int first = kAnchors[upper - 1];
                matrix(row, col) = low + (high - low) * (*code - first) / (kAnchors[upper] - first);
            }
        }
        return matrix;
    }

    std::istream& mIs;
    const char* mKind;
    const bool mHalf;
    const int64 mStart;
};

}  // namespace

template <typename Real>
void VectorBase<Real>::Write(std::ostream& os, bool binary, bool half) const {
    if (!os.good()) {
        KALDI_ERROR("Failed to write vector to stream: stream not good");
    }
    if (binary) {
        WriteToken(os, binary, RecordToken<Real>('V'));
        WriteBasicType(os, binary, mDim);
    }
    os << (binary ? "" : " [ ");
    WriteValues(os, binary, half, mData, mDim);
    os << (binary ? "" : "]\n");
    if (!os.good()) {
        KALDI_ERROR("Failed to write vector to stream");
    }
}

template <typename Real>
void Vector<Real>::Read(std::istream& is, bool binary, bool add, bool half) {
    Vector read = RecordReader(is, "vector", half).ReadVector<Real>(binary);
    if (!add || this->Dim() == 0) {
        Swap(&read);
    } else if (read.Dim() == this->Dim()) {
        std::transform(read.begin(), read.end(), this->begin(), this->begin(), std::plus<Real>());
    } else {
        KALDI_ERROR("Vector<Real>::Read, adding but dimensions mismatch ", this->Dim(), " vs. ", read.Dim());
    }
}

template <typename Real>
void MatrixBase<Real>::Write(std::ostream& os, bool binary, bool half) const {
    if (!os.good()) {
        KALDI_ERROR("Failed to write matrix to stream: stream not good");
    }
    const bool empty = mRows == 0 || mCols == 0;
    const int32 rows = empty ? 0 : mRows;
    if (binary) {
        WriteToken(os, binary, RecordToken<Real>('M'));
        WriteBasicType(os, binary, rows);
        WriteBasicType(os, binary, empty ? 0 : mCols);
    } else {
        os << (empty ? " [ " : " [");
    }
    for (int32 row = 0; row < rows; ++row) {
        os << (binary ? "" : "\n  ");
        WriteValues(os, binary, half, RowData(row), mCols);
    }
    os << (binary ? "" : "]\n");
    if (!os.good()) {
        KALDI_ERROR("Failed to write matrix to stream");
    }
}

template <typename Real>
void Matrix<Real>::Read(std::istream& is, bool binary, bool add, bool half) {
    Matrix read = RecordReader(is, "matrix", half).ReadMatrix<Real>(binary);
    if (!add || this->mRows == 0) {
        Swap(&read);
    } else if (read.mRows == this->mRows && read.mCols == this->mCols) {
        std::transform(read.Data(), read.RowData(read.mRows), this->Data(), this->Data(), std::plus<Real>());
    } else if (read.mRows != 0) {
        KALDI_ERROR("Matrix::Read, size mismatch ", this->mRows, ", ", this->mCols, " vs. ", read.mRows, ", ",
                    read.mCols);
    }
}

template void VectorBase<float>::Write(std::ostream&, bool, bool) const;
template void VectorBase<double>::Write(std::ostream&, bool, bool) const;
template void Vector<float>::Read(std::istream&, bool, bool, bool);
template void Vector<double>::Read(std::istream&, bool, bool, bool);
template void MatrixBase<float>::Write(std::ostream&, bool, bool) const;
template void MatrixBase<double>::Write(std::ostream&, bool, bool) const;
template void Matrix<float>::Read(std::istream&, bool, bool, bool);
template void Matrix<double>::Read(std::istream&, bool, bool, bool);

}  // namespace kaldi

/*
 * Pins down how matrices and vectors are stored, then checks the file, maths and product helpers
 * beside them. The half-precision cases start with single values sent through HalfWrite and
 * HalfRead, go on to the full range of 16-bit patterns, and end with whole records, whose headers
 * stay as they are while their payload shrinks. The record cases then cover text parsing, adding
 * while reading, and the message for each malformed input. The last ones open unusual paths,
 * compare FastExp with a double reference and run Gemm from several threads at once.
 */
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <thread>

#include "support/files.h"
#include "toolkit/io/basic_io.h"
#include "toolkit/io/bit_cast.h"
#include "toolkit/io/half.h"
#include "toolkit/matrix/blas.h"
#include "toolkit/matrix/fast_exp.h"
#include "toolkit/model_support.h"

namespace kaldi::Testing {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Joins the two written bytes with the low one first, so the tests fix the byte order of the
// stream as well as the value: 1.0 is written as 00 3C and comes back as 0x3C00.
template <typename Real>
uint16_t Narrowed(Real value) {
    std::ostringstream bytes;
    HalfWrite(bytes, &value, 1);
    // Without the casts to uint8_t, a byte above 0x7F would be sign-extended where char is signed
    // and would overwrite the other half of the result.
    return static_cast<uint8_t>(bytes.str().at(0)) | static_cast<uint8_t>(bytes.str().at(1)) << 8;
}

TEST(Half, NarrowingTruncates) {
    // Several values lie where rounding to nearest would differ. 1.00146484375 is 1 + 1.5/1024 and
    // keeps one step, not two; 65535.9 stays at the largest half, 65504, and does not become
    // infinity; 3e-8 is over half of the smallest half, 2^-24, yet becomes zero. A negative value
    // that vanishes keeps its sign, hence 0x8000.
    const std::pair<float, uint16_t> cases[] = {
        {1.0009f, 0x3C00}, {1.00146484375f, 0x3C01}, {65519, 0x7BFF},  {65535.9f, 0x7BFF}, {65536, 0x7C00},
        {-70000, 0xFC00},  {3e-8f, 0x0000},          {-1e-8f, 0x8000}, {0x1p-24f, 0x0001}, {0x1.fffp-15f, 0x03FF},
    };
    for (const auto& [value, half] : cases) {
        EXPECT_EQ(Narrowed(value), half) << value;
        // Each float widens to double exactly, so both source types must give the same half.
        EXPECT_EQ(Narrowed<double>(value), half) << value;
    }
    // A float NaN keeps the top ten bits of its fraction. In 0x7F800001 those are zero, so it
    // turns into infinity, 0x7C00.
    EXPECT_EQ(Narrowed(BitCast<float>(0x7FC00000)), 0x7E00);
    EXPECT_EQ(Narrowed(BitCast<float>(0x7F800001)), 0x7C00);
    // A double NaN is treated differently from a float one: it gets all ten fraction bits, and its
    // sign is kept.
    EXPECT_EQ(Narrowed(std::numeric_limits<double>::quiet_NaN()), 0x7FFF);
    EXPECT_EQ(Narrowed(-std::numeric_limits<double>::quiet_NaN()), 0xFFFF);
}

TEST(Half, EveryPatternWidensExactlyAndNarrowsBack) {
    constexpr int kPatterns = 1 << 16;
    std::string bytes;
    for (int half = 0; half < kPatterns; ++half) {
        // Low byte first, as HalfWrite emits them, so that the output can be compared with this
        // same string at the end.
        bytes += {static_cast<char>(half), static_cast<char>(half >> 8)};
    }
    std::vector<float> values(kPatterns);
    std::istringstream input(bytes);
    HalfRead(input, values.data(), kPatterns);
    for (int half = 0; half < kPatterns; ++half) {
        const int exponent = half >> 10 & 31;
        const int fraction = half & 1023;
        ASSERT_EQ(std::signbit(values[half]), half >> 15) << half;
        if (exponent == 31) {
            ASSERT_TRUE(fraction == 0 ? std::isinf(values[half]) : std::isnan(values[half])) << half;
        } else {
            // An exponent of zero marks a subnormal, fraction * 2^-24. Otherwise the implied
            // leading bit adds 1024: 0x3C00 has exponent 15 and fraction 0, which gives 1024 *
            // 2^-10 = 1.
            ASSERT_EQ(std::fabs(values[half]),
                      exponent == 0 ? std::ldexp(fraction, -24) : std::ldexp(1024 + fraction, exponent - 25))
                << half;
        }
    }
    std::ostringstream output;
    HalfWrite(output, values.data(), kPatterns);
    // Comparing bytes covers the NaN patterns too, which would never be equal as floats.
    // EXPECT_TRUE keeps a failure from printing two strings of 128 KiB.
    EXPECT_TRUE(output.str() == bytes);
}

TEST(Half, WideningToDoubleKeepsEveryBitOfTheHalf) {
    // The IEEE 754 encodings of the same values; a NaN's ten fraction bits become the top ones of its fraction.
    const std::pair<uint16_t, uint64_t> cases[] = {
        {0x0000, 0x0000000000000000}, {0x8000, 0x8000000000000000}, {0x0001, 0x3E70000000000000},
        {0x03FF, 0x3F0FF80000000000}, {0x0400, 0x3F10000000000000}, {0x3C00, 0x3FF0000000000000},
        {0xC100, 0xC004000000000000}, {0x7BFF, 0x40EFFC0000000000}, {0x7C00, 0x7FF0000000000000},
        {0xFC00, 0xFFF0000000000000}, {0x7C01, 0x7FF0040000000000}, {0x7E00, 0x7FF8000000000000},
        {0xFDFF, 0xFFF7FC0000000000}, {0x7FFF, 0x7FFFFC0000000000},
    };
    std::string bytes;
    for (const auto& [half, bits] : cases) {
        bytes += {static_cast<char>(half), static_cast<char>(half >> 8)};
    }
    std::vector<double> values(std::size(cases));
    std::istringstream input(bytes);
    HalfRead(input, values.data(), static_cast<int64_t>(values.size()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Bits are compared because -0 equals 0 and a NaN equals nothing. For example, 0x0001 is
        // 2^-24, whose double exponent field is 1023 - 24 = 999 = 0x3E7.
        EXPECT_EQ(BitCast<uint64_t>(values[i]), cases[i].second) << std::hex << cases[i].first;
    }
}

TEST(Half, RecordsKeepTheirHeaderAndHalveTheirPayload) {
    // After the binary mark and the token come the row count 1 and the column count 2, each behind
    // a byte giving its width of 4, then the halves 0x3C00 (1) and 0xC100 (-2.5). The s suffix is
    // needed because the record contains zero bytes.
    const std::string record = "\0BFM \4\1\0\0\0\4\2\0\0\0\x00\x3C\x00\xC1"s;
    const auto matrix = Parse<Matrix<float>>("[ 1 -2.5 ]");
    EXPECT_EQ(Serialize(matrix, true, true), record);
    // Text has no half form, so the flag must change nothing there.
    EXPECT_EQ(Serialize(matrix, false, true), Serialize(matrix, false, false));
    EXPECT_TRUE(Near(Parse<Matrix<float>>(record, false, true), matrix, 0));
    // The token does not set the width of a half payload: a record marked DM with the same
    // two-byte values reads alike.
    EXPECT_TRUE(Near(Parse<Matrix<float>>(Replaced(record, "FM", "DM"), false, true), matrix, 0));
    EXPECT_EQ(Serialize(Vector<double>(), true, true), "\0BDV \4\0\0\0\0"s);

    const auto wide = Parse<Matrix<float>>("[ 1 2 3 ; 4 5 6 ]");
    // The two columns are cut out of wider rows, so the writer must skip the values 1 and 4 that
    // lie between them.
    EXPECT_EQ(Serialize(wide.ColRange(1, 2), true, true), Serialize(Parse<Matrix<float>>("[2 3\n5 6]"), true, true));
}

TEST(Records, TextTakesFreeSpacingAndSpecialValues) {
    // 1e-60 is below the smallest float and must read as 0 instead of failing.
    const auto vector = Parse<Vector<float>>("\n[+1\t-inf  1e-60\r\n nan]");
    EXPECT_THAT(std::vector<float>(vector.begin(), vector.end()), ElementsAre(1, -INFINITY, 0, ::testing::IsNan()));
}

TEST(Records, ReadingCanAdd) {
    auto matrix = Parse<Matrix<float>>("[ 1 2 ]");
    auto vector = Parse<Vector<float>>("[ 1 2 ]", true);
    // Each Read takes the next record from this one stream, so the order of the calls below
    // matters. The empty record goes to the matrix and adds nothing; the last two have one value
    // where two are held, and are refused.
    std::istringstream text("[ 10 20 ] [ ] [ 10 20 ] [ 1 ] [ 1 ]");
    matrix.Read(text, false, true);
    matrix.Read(text, false, true);
    vector.Read(text, false, true);
    EXPECT_EQ(Serialize(matrix, false), " [\n  11 22 ]\n");
    EXPECT_EQ(Serialize(vector, false), " [ 11 22 ]\n");
    EXPECT_THAT(ErrorOf([&] { matrix.Read(text, false, true); }), HasSubstr("Matrix::Read, size mismatch "));
    EXPECT_THAT(ErrorOf([&] { vector.Read(text, false, true); }), HasSubstr("adding but dimensions mismatch "));
}

TEST(Records, MalformedOnesAreErrors) {
    // The sizes in the headers are chosen to mislead. A matrix of 0x7FFFFFFF by 0x7FFFFFFF must
    // end as a truncated stream, not in an attempt to hold that many values; negative sizes, and a
    // zero beside a non-zero one, are refused as sizes. An overlong token is cut short in the
    // message.
    const std::pair<std::string, std::string> matrices[] = {
        {"\0BFV \4\0\0\0\0"s, ": Expected token FM, got FV File position at start is 2, currently 5"},
        {"\0Babcdefghijklmnopqrstu "s, "got abcdefghijklmnopq... File"},
        {"\0BFM \4\xFF\xFF\xFF\x7F\4\xFF\xFF\xFF\x7F"s, "truncated"},
        {"\0BFM \4\xFF\xFF\xFF\xFF\4\xFF\xFF\xFF\xFF....."s, "invalid size -1 x -1"},
        {"\0BFM \4\xFF\xFF\xFF\x7F\4\0\0\0\0"s, "invalid size"},
        {"\0BCM2 \0\0\0\0\0\0\0\0\0\0\0\x7F\0\0\0\x7F"s, "truncated"},
        {"[ 1 2\n 3 ]", "inconsistent #cols"},
        {"[ 1 2x ]", "got \"2x\""},
        {"[ 1 2", "Expected a number"},
    };
    for (const auto& [bytes, detail] : matrices) {
        // The init-capture is there because C++17 does not let a lambda capture a structured
        // binding by name.
        const std::string message = ErrorOf([&bytes = bytes] { Parse<Matrix<float>>(bytes); });
        EXPECT_THAT(message, ::testing::AllOf(HasSubstr("Failed to read matrix from stream.  "), HasSubstr(detail)));
    }
    // Two halves take 4 bytes, but a reader not told of them expects two floats, 8 bytes, and runs
    // out of data.
    EXPECT_THAT(ErrorOf([] {
                    Parse<Vector<float>>(Serialize(Vector<float>{1, 2}, true, true));
                }),
                HasSubstr("Failed to read vector from stream.  Error reading vector data (binary mode); truncated "
                          "stream? (size = 2)"));

    std::ofstream closed;
    closed.setstate(std::ios::failbit);
    EXPECT_THAT(ErrorOf([&] { Matrix<float>().Write(closed, true); }), HasSubstr("matrix to stream: stream not good"));
}

TEST(Files, PathsNamePlainFilesOnly) {
    const DodazOreduz::Testing::TempDir dir;
    // Kaldi would take these names for a command, an offset into an archive and standard input.
    // Here they must create and read back ordinary files.
    for (const char* name : {"true |", "a.ark:12", "-"}) {
        Output output(dir / name, true);
        Vector<float>{3}.Write(output.Stream(), true);
        ASSERT_TRUE(output.Close());
        Vector<float> vector;
        ReadKaldiObject(dir / name, &vector);
        EXPECT_EQ(vector(0), 3);
    }
    // Opening a pipe for reading normally blocks until a writer comes, so an Open that did not
    // refuse it would hang the test.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::string& path : {dir / "pipe", dir.Path(), "echo 1 |"s, "-"s, ""s}) {
        EXPECT_FALSE(Input().Open(path)) << path;
    }
    // This device opens normally but fails each write for lack of space. Buffered bytes meet that
    // error when flushed, so Close has to report it.
    Output full("/dev/full", true);
    EXPECT_FALSE(full.Close());
}

TEST(FastExp, IsAsExactAsAFloat) {
    // Within ±86 the result is a normal float, neither overflowing nor subnormal. The reference is
    // computed in double, so the ratio shows the error of FastExp alone.
    for (float x = -86; x < 86; x += 0.0137f) {
        ASSERT_NEAR(FastExp(x) / std::exp(double{x}), 1, 5e-7) << x;
    }
    // Far out, a quotient of exponentials would be infinity over infinity, a NaN, so the result
    // has to settle at exactly 1 or -1.
    EXPECT_EQ(FastTanh(1e30f), 1);
    EXPECT_EQ(FastTanh(-1e30f), -1);
}

TEST(Gemm, ConcurrentProductsAreRight) {
    constexpr int kThreads = 8;
    constexpr int32 kRows = 20;
    constexpr int32 kSize = 128;
    // One int for each thread, so that no two threads write to the same element.
    std::vector<int> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread, &wrong] {
            Matrix<float> a(kRows, kSize);
            Matrix<float> b(kSize, kSize);
            Matrix<float> c(kRows, kSize);
            std::fill(a.Data(), a.RowData(kRows), thread + 1);
            std::fill(b.Data(), b.RowData(kSize), thread + 2);
            // A sum of 128 equal products, exact in a float: 256 for the first thread and 9216 for
            // the last. The values differ between threads, so working space shared by mistake
            // would show in the count below.
            const float expected = kSize * (thread + 1) * (thread + 2);
            for (int round = 0; round < 2000; ++round) {
                Gemm(a, b, kTrans, 0, &c);
                wrong[thread] += std::count(c.Data(), c.RowData(kRows), expected) != kRows * kSize;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(wrong, ::testing::Each(0));
}

}  // namespace
}  // namespace kaldi::Testing

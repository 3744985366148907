/*
 * Takes records that are stored in both a binary and a text form, parses either one, and demands
 * that writing the object back gives the stored bytes of both. Two small structs give an integer
 * vector and a run of basic values the Read and Write pair that this round trip needs. The later
 * tests cross float with double and compare expanded compressed matrices with their text form.
 */
#include <array>
#include <tuple>

#include "toolkit/io/basic_io.h"
#include "toolkit/model_support.h"

namespace kaldi::Testing {
namespace {

struct IntegerList {
    void Read(std::istream& is, bool binary) { ReadIntegerVector(is, binary, &values); }
    void Write(std::ostream& os, bool binary) const { WriteIntegerVector(os, binary, values); }

    std::vector<int32> values;
};

// Seven values, each after a token, and a closing token.
struct Scalars {
    // Tokens are stored as read, not compared with set names, so that Write can give back whatever
    // the file held.
    void Read(std::istream& is, bool binary) {
        auto token = tokens.begin();
        // A fold over the comma operator runs from left to right, which keeps tokens and values in
        // step. After the six values the iterator stands at tokens[6], which precedes the list,
        // and tokens[7] closes the record.
        const auto read = [&](auto&... value) {
            ((ReadToken(is, binary, &*token++), ReadBasicType(is, binary, &value)), ...);
        };
        std::apply(read, values);
        ReadToken(is, binary, &*token++);
        list.Read(is, binary);
        ReadToken(is, binary, &*token);
    }
    void Write(std::ostream& os, bool binary) const {
        auto token = tokens.begin();
        const auto write = [&](auto... value) {
            ((WriteToken(os, binary, *token++), WriteBasicType(os, binary, value)), ...);
        };
        std::apply(write, values);
        WriteToken(os, binary, *token++);
        list.Write(os, binary);
        WriteToken(os, binary, *token);
    }

    std::array<std::string, 8> tokens;
    std::tuple<int32, uint32, float, double, bool, bool> values;
    IntegerList list;
};

template <typename Object>
void ExpectEitherFormGivesBoth(const std::string& name) {
    SCOPED_TRACE(name);
    const std::string binary = ConformanceFile("io/" + name + ".bin");
    const std::string text = ConformanceFile("io/" + name + ".txt");
    // Crossing the forms shows a loss in one reader that a round trip within its own form could
    // hide.
    for (const std::string& source : {binary, text}) {
        const auto object = Parse<Object>(source);
        EXPECT_EQ(Serialize(object, true), binary);
        EXPECT_EQ(Serialize(object, false), text);
    }
}

TEST(IoConformance, RecordsConvertByteForByte) {
    ExpectEitherFormGivesBoth<Matrix<float>>("float_matrix");
    ExpectEitherFormGivesBoth<Matrix<double>>("double_matrix");
    ExpectEitherFormGivesBoth<Matrix<float>>("empty_matrix");
    ExpectEitherFormGivesBoth<Matrix<float>>("compressed_source");
    ExpectEitherFormGivesBoth<Vector<float>>("float_vector");
    ExpectEitherFormGivesBoth<Vector<double>>("double_vector");
    ExpectEitherFormGivesBoth<Vector<float>>("empty_vector");
    ExpectEitherFormGivesBoth<IntegerList>("int_vector");
    ExpectEitherFormGivesBoth<Scalars>("scalars");
}

TEST(IoConformance, ReadersTakeTheOtherWidth) {
    EXPECT_EQ(Serialize(Parse<Matrix<float>>(ConformanceFile("io/double_matrix.bin")), true),
              ConformanceFile("io/float_matrix.bin"));
    EXPECT_EQ(Serialize(Parse<Vector<float>>(ConformanceFile("io/double_vector.bin")), true),
              ConformanceFile("io/float_vector.bin"));
    // The widened values are compared as text, because their binary form would hold doubles and
    // could not match the float file.
    EXPECT_EQ(Serialize(Parse<Matrix<double>>(ConformanceFile("io/float_matrix.bin")), false),
              ConformanceFile("io/float_matrix.txt"));
    EXPECT_EQ(Serialize(Parse<Vector<double>>(ConformanceFile("io/float_vector.bin")), false),
              ConformanceFile("io/float_vector.txt"));
}

TEST(IoConformance, CompressedMatricesExpandWhateverTheHalfFlag) {
    for (const std::string name : {"io/compressed_cm", "io/compressed_cm2", "io/compressed_cm3"}) {
        const auto expected = Parse<Matrix<float>>(ConformanceFile(name + ".txt"));
        // The flag must make no difference here: both settings are held to the same values, within
        // 1e-4.
        for (const bool half : {false, true}) {
            EXPECT_TRUE(Near(Parse<Matrix<float>>(ConformanceFile(name + ".bin"), false, half), expected, 1e-4))
                << name;
        }
    }
}

}  // namespace
}  // namespace kaldi::Testing

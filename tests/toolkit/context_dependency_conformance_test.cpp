/*
 * Reads phonetic decision trees in binary and text form and checks their answers against recorded
 * ones, their conversion between the forms, and their behaviour on damaged, very deep and odd
 * input. The trees are read through a stream buffer that can only move forward, so a reader that
 * seeks or puts back a character fails here. Answers are reduced to one number, with -1 for a
 * question the tree cannot answer.
 */
#include <gtest/gtest.h>

#include "toolkit/hmm/context_dependency.h"
#include "toolkit/io/file_io.h"
#include "toolkit/model_support.h"

namespace kaldi::Testing {
namespace {

// Hands out one byte at a time, and can neither seek nor put back, like the stream of a decrypted tree.
class ForwardOnlyBuffer : public std::streambuf {
public:
    // Holds a view, so the bytes must outlive the buffer.
    explicit ForwardOnlyBuffer(std::string_view bytes) : mRest(bytes) {}

protected:
    int_type underflow() override { return mRest.empty() ? EOF : traits_type::to_int_type(mRest.front()); }
    // Overridden as well, because the inherited version advances a get area, and this buffer has
    // none.
    int_type uflow() override {
        const int_type next = underflow();
        // Shortening an empty view is undefined, so nothing is removed at the end. A byte of 0xFF
        // is no false end, as to_int_type turns it into 255 and not -1.
        mRest.remove_prefix(next == EOF ? 0 : 1);
        return next;
    }

private:
    std::string_view mRest;
};

void Read(const std::string& file, ContextDependency& tree) {
    ForwardOnlyBuffer buffer(file);
    std::istream in(&buffer);
    bool binary = false;
    // Consumes the binary mark, if there is one, and thereby tells which form the tree has to be
    // read in.
    InitKaldiInputStream(in, &binary);
    tree.Read(in, binary);
}

int Answer(const ContextDependency& tree, const std::vector<int32>& window, int pdfClass) {
    int32 pdf = 0;
    return tree.Compute(window, pdfClass, &pdf) ? pdf : -1;
}

std::string HmmFile(const std::string& model, const std::string& name) {
    return ConformanceFile("hmm/" + model + "/" + name);
}

TEST(TreeConformance, AnswersAsKaldiDoes) {
    for (const std::string& name : ConformanceFolders("hmm")) {
        SCOPED_TRACE(name);
        ContextDependency tree;
        Read(HmmFile(name, "tree.bin") + "\x03\x03\x03", tree);  // with a cipher's padding
        const auto queries = ParseTable(HmmFile(name, "contexts.txt"));
        ASSERT_FALSE(queries.empty());
        for (const std::vector<double>& query : queries) {
            const std::vector<int32> row(query.begin(), query.end());  // window, pdf class, pdf
            // The last two numbers are split off the window. A row of 5 3 9 1 42 asks for phones
            // 5, 3, 9 and class 1, and expects pdf 42.
            EXPECT_EQ(Answer(tree, {row.begin(), row.end() - 2}, row.end()[-2]), row.back())
                << testing::PrintToString(row);
        }
    }
}

TEST(TreeConformance, ConvertsBetweenItsFormsByteForByte) {
    for (const std::string& name : ConformanceFolders("hmm")) {
        SCOPED_TRACE(name);
        ContextDependency tree;
        Read(HmmFile(name, "tree.bin"), tree);
        EXPECT_EQ(Serialize(tree, false), HmmFile(name, "tree.txt"));
        // Read into the same object, so what it held before must be replaced completely.
        Read(HmmFile(name, "tree.txt"), tree);
        EXPECT_EQ(Serialize(tree, true), HmmFile(name, "tree.bin"));
    }
}

TEST(TreeConformance, DamageIsAnErrorOrAnotherTree) {
    for (const std::string& name : ConformanceFolders("hmm")) {
        SCOPED_TRACE(name);
        ContextDependency tree;
        const std::string file = HmmFile(name, "tree.bin");
        Read(file, tree);
        testing::internal::CaptureStderr();
        for (size_t at = 0; at < file.size(); ++at) {
            // Every cut must throw, from the empty file to the one that lacks its last byte.
            EXPECT_THROW(Read(file.substr(0, at), tree), std::runtime_error) << at;
            // A changed byte may still give a readable tree. Then its answers do not matter, but
            // asking must not crash or throw anything other than a runtime_error.
            for (const char byte : {'\x7F', '\xFF'}) {
                try {
                    ContextDependency damaged;
                    Read(std::string(file).replace(at, 1, 1, byte), damaged);
                    for (int phone = 0; phone < 10; ++phone) {
                        Answer(damaged, std::vector<int32>(tree.ContextWidth(), phone), phone % 2);
                    }
                } catch (const std::runtime_error&) {
                }
            }
        }
        testing::internal::GetCapturedStderr();
        // The cut files were read into this same tree, so a failed read must leave the old content
        // untouched.
        EXPECT_EQ(Serialize(tree, true), file);
    }
}

TEST(TreeForms, AnyDepthOfNestingIsRead) {
    // Deep enough to exhaust an ordinary stack if reading, answering, writing or destroying took
    // one call per level.
    constexpr int kDepth = 200000;
    std::string text = "ContextDependency 1 0 ToPdf ";
    for (int i = 0; i < kDepth; ++i) {
        // A table on key -1, the pdf class, with a single entry. Class 0 picks that entry on each
        // level down to the leaf 7.
        text += "TE -1 1 ( ";
    }
    text += "CE 7 ";
    for (int i = 0; i < kDepth; ++i) {
        text += ") \n";
    }
    text += "EndContextDependency ";
    ContextDependency tree;
    Read(text, tree);
    EXPECT_EQ(Answer(tree, {1}, 0), 7);
    // Not EXPECT_EQ, which would print two texts of 2.6 million characters on a mismatch.
    EXPECT_TRUE(Serialize(tree, false) == text);
}

TEST(TreeForms, AnOldLengthTreeIsSkippedAndOddQuestionsHaveNoAnswer) {
    ContextDependency tree;
    Read(
        "ContextDependency 2 1 ToLength SE 1 [ 1 ] { CE 3 CE 5 } "
        "ToPdf TE 1 4 ( TE 0 0 ( ) SE 0 [ 4 2 ] { CE 8 NULL } SE 2 [ 1 ] { CE 1 CE 2 } TE -2 1 ( CE 1 ) ) "
        "EndContextDependency ",
        tree);
    // Position 1 holds 1, which picks the second table entry. That one asks whether position 0, a
    // 2, is in the set 4 2, and the yes branch is 8.
    EXPECT_EQ(Answer(tree, {2, 1}, 0), 8);
    // In order: an empty table, a null branch, a question about position 2 of a window of two, the
    // unknown key -2, an index past the table, a negative index, and a window of the wrong length.
    for (const std::vector<int32>& window : {std::vector{0, 0}, {3, 1}, {0, 2}, {0, 3}, {0, 4}, {0, -1}, {2, 1, 0}}) {
        EXPECT_EQ(Answer(tree, window, 0), -1) << testing::PrintToString(window);
    }
}

}  // namespace
}  // namespace kaldi::Testing

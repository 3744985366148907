/*
 * Runs the file helpers on real temporary trees: paths, deletion, mapping, writing, bounded reads
 * and version records. The deletion tests link a work folder to an outside one and then list both,
 * so what had to stay is checked along with what had to go. A full disk is imitated by a resource
 * limit, which holds for the whole process while its object lives.
 */
#include "utils/file_util.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "support/files.h"
#include "support/log_capture.h"
#include "utils/atomic_file.h"
#include "utils/byte_reader.h"
#include "utils/mapped_file.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;
namespace fs = std::filesystem;

// Makes writes beyond `bytes` fail, as they do on a full disk.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes an oversized write return an error; by default the signal would end
    // the process. The hard limit is kept, since an unprivileged process could not raise it again
    // for the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        const rlimit limit{bytes, mOld.rlim_max};
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &mOld); }

private:
    rlimit mOld{};
};

TEST(FileUtil, PathArithmetic) {
    // The expected texts follow one rule: drop a closing slash, then cut at the last slash that is
    // left. A text without one comes back whole, so "a/" gives "a".
    const std::pair<const char*, const char*> parents[] = {
        {"", ""}, {"name", "name"}, {"/", ""}, {"/a", ""}, {"/a/b/c", "/a/b"}, {"/a/b/c/", "/a/b"}, {"a/", "a"}};
    for (const auto& [path, parent] : parents) {
        EXPECT_EQ(FileUtil::GetParentDirName(path), parent) << path;
    }

    const TempDir dir;
    WriteFile(dir / "sub/file", "x");
    const std::string real = fs::canonical(dir.Path());
    EXPECT_EQ(FileUtil::GetRealPath(dir / "sub/../sub"), real + "/sub/");
    EXPECT_EQ(FileUtil::GetRealPath(dir / "sub//file"), real + "/sub/file");
    EXPECT_EQ(FileUtil::GetRealPath(dir / "missing"), "");
    // A work folder is judged by its real path: the root must look like the folder that holds every other.
    for (const std::string& root : {std::string("/"), std::string("//"), real + "/../../../../../../../.."}) {
        // The root already ends in the slash that real paths of folders get, so it must not become
        // "//".
        EXPECT_EQ(FileUtil::GetRealPath(root), "/") << root;
    }
}

TEST(FileUtil, ClearDirEmptiesTheTreeButSparesWhatLinksPointAt) {
    const TempDir dir;
    WriteFile(dir / "outside/precious", "x");
    WriteFile(dir / "work/a/b/file", "x");
    fs::create_directory_symlink(dir / "outside", dir / "work/a/link");
    fs::create_symlink(dir / "nowhere", dir / "work/dangling");

    FileUtil::ClearDir(dir / "work");
    FileUtil::ClearDir(dir / "missing");
    EXPECT_THAT(ListDir(dir / "work"), IsEmpty());
    EXPECT_THAT(ListDir(dir / "outside"), ElementsAre("precious"));
    EXPECT_THAT(ListDir(dir.Path()), ElementsAre("outside", "work"));
}

// A slash at the end makes the system resolve the link, so a look at the path as given would see
// the outside folder and not the link. Deletion leaves nothing in place of the link; clearing
// leaves an empty real folder.
TEST(FileUtil, ALinkGivenToDeleteOrClearIsRemovedAndNeverEntered) {
    // The pruner hands its work folder over with a slash at the end, as real paths of folders have one.
    for (const char* end : {"", "/", "//"}) {
        const TempDir dir;
        WriteFile(dir / "outside/sub/precious", "x");
        fs::create_directory_symlink(dir / "outside", dir / "deleted");
        fs::create_directory_symlink(dir / "outside", dir / "cleared");

        EXPECT_TRUE(FileUtil::DeleteDir((dir / "deleted" + end).c_str(), 0)) << end;
        FileUtil::ClearDir(dir / "cleared" + end);
        EXPECT_THAT(ListDir(dir.Path()), ElementsAre("cleared", "outside")) << end;
        EXPECT_FALSE(fs::is_symlink(dir / "cleared")) << end;
        EXPECT_THAT(ListDir(dir / "cleared"), IsEmpty()) << end;
        EXPECT_EQ(ReadFile(dir / "outside/sub/precious"), "x") << end;
    }
}

// The system follows the link before it applies the dots: "link/.." is the temporary folder itself
// and "link/sub/.." the outside folder, so deleting either would take the precious file.
TEST(FileUtil, APathThatEndsInADotOrTwoIsRefusedAndTouchesNothing) {
    // Each of these names the linked folder or its parent, not the link.
    for (const char* spelling : {"link/.", "link/./", "link/.//", "./link/.", "link/..", "link/sub/.."}) {
        const TempDir dir;
        WriteFile(dir / "outside/sub/precious", "x");
        WriteFile(dir / "outside/top", "x");
        fs::create_directory_symlink(dir / "outside", dir / "link");
        const std::string path = dir / spelling;

        EXPECT_FALSE(FileUtil::DeleteDir(path.c_str(), 0)) << spelling;
        const LogCapture log;
        FileUtil::ClearDir(path);
        EXPECT_TRUE(log.Contains("delete dir files failed")) << spelling;
        EXPECT_THAT(ListDir(dir.Path()), ElementsAre("link", "outside")) << spelling;
        EXPECT_TRUE(fs::is_symlink(dir / "link")) << spelling;
        EXPECT_THAT(ListDir(dir / "outside"), ElementsAre("sub", "top")) << spelling;
        EXPECT_EQ(ReadFile(dir / "outside/sub/precious"), "x") << spelling;
    }
    // A dot inside the path is harmless.
    const TempDir dir;
    WriteFile(dir / "outside/precious", "x");
    fs::create_directory_symlink(dir / "outside", dir / "link");
    EXPECT_TRUE(FileUtil::DeleteDir((dir / "./link").c_str(), 0));
    EXPECT_THAT(ListDir(dir.Path()), ElementsAre("outside"));
    EXPECT_EQ(ReadFile(dir / "outside/precious"), "x");
}

TEST(FileUtil, DeleteDirStopsAtItsLimits) {
    const TempDir dir;
    WriteFile(dir / "deep/a/file", "");
    // The second argument is the depth at which the call starts. The tree has one folder below
    // deep, which from 499 would lie at 500 and is refused; from 498 it lies at 499 and goes.
    EXPECT_FALSE(FileUtil::DeleteDir((dir / "deep").c_str(), 499));
    EXPECT_TRUE(FileUtil::DeleteDir((dir / "deep").c_str(), 498));

    WriteFile(dir / "wide/file", "");
    for (int i = 0; i < 10'001; ++i) {
        fs::create_hard_link(dir / "wide/file", dir / ("wide/" + std::to_string(i)));
    }
    // With the first file there are 10'002 names. One is left, so the call gives up after removing
    // 10'001.
    EXPECT_FALSE(FileUtil::DeleteDir((dir / "wide").c_str(), 0));
    EXPECT_EQ(ListDir(dir / "wide").size(), 1U);
}

TEST(FileUtil, OnlyRegularFilesOfAFitSizeAreMappedOrRead) {
    const TempDir dir;
    WriteFile(dir / "text", "abc");
    WriteFile(dir / "empty", "");
    WriteFile(dir / "huge", "");
    fs::resize_file(dir / "huge", FileUtil::kMaxMappedBytes + 1);
    // Opening a pipe that has no writer blocks, so code that opens it like a plain file would hang
    // here.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    MappedFile file;
    ASSERT_TRUE(file.Open(dir / "text"));
    EXPECT_EQ(file.Bytes(), "abc");
    EXPECT_EQ(FileUtil::ReadFile(dir / "text"), "abc");
    EXPECT_EQ(FileUtil::ReadFile(dir / "empty"), "");
    // An empty file reads as an empty text but cannot be mapped, since mmap refuses a length of
    // zero.
    EXPECT_FALSE(file.Open(dir / "empty"));
    for (const char* name : {"huge", "pipe", "missing", "."}) {
        EXPECT_FALSE(file.Open(dir / name)) << name;
        // The earlier mapping of text must be gone after a failed Open.
        EXPECT_THAT(file.Bytes(), IsEmpty());
        EXPECT_FALSE(FileUtil::ReadFile(dir / name)) << name;
    }
}

TEST(FileUtil, WritersReportAFullDisk) {
    const TempDir dir;
    const std::string text(3000, 'n');
    WriteFile(dir / "source", text);
    WriteFile(dir / "target", "old");
    bool results[3];
    {
        // The results are judged after this scope, because the limit would also cover a file that
        // takes the test's own output.
        const FileSizeLimit limit(2000);
        results[0] = WriteFileAtomically(dir / "target", text);
        results[1] = FileUtil::CopyFile((dir / "source").c_str(), (dir / "copy").c_str());
        results[2] = VersionControl().AddSingleModelVersion(dir / "source", "<Version>1", true);
    }
    EXPECT_THAT(results, testing::Each(false));
    EXPECT_EQ(ReadFile(dir / "target"), "old");
    EXPECT_THAT(ListDir(dir.Path()), ElementsAre("copy", "source", "target"));

    EXPECT_TRUE(WriteFileAtomically(dir / "target", text));
    EXPECT_TRUE(FileUtil::CopyFile((dir / "target").c_str(), (dir / "copy").c_str()));
    EXPECT_EQ(ReadFile(dir / "copy"), text);
}

TEST(ByteReader, NeverPassesTheEnd) {
    ByteReader reader(std::string_view("\x01\x02\x03\x04\x05", 5));
    std::vector<uint16_t> values;
    uint16_t value = 0;
    // In bytes this count is 2^64 + 2 where size_t has 64 bits, which wraps to 2 and would seem to
    // fit.
    EXPECT_FALSE(reader.ReadArray(SIZE_MAX / 2 + 2, values));
    EXPECT_FALSE(reader.Seek(6));
    ASSERT_TRUE(reader.ReadArray(2, values));
    EXPECT_THAT(values, ElementsAre(0x0201, 0x0403));
    EXPECT_FALSE(reader.Read(value));
    EXPECT_EQ(reader.Remaining(), 1U);
}

TEST(VersionControl, ReadsTheRecordAtTheEndOfAFile) {
    // The tag has 9 characters, so this record has 128, the longest that is found; with one more v
    // there is none.
    const std::string longest = "<Version>" + std::string(119, 'v');
    // Of several tags the last one counts, and a zero byte ends the record.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<Model> " + longest, longest},
        {"<Model> " + longest + "v", std::nullopt},
        {"<Version>", "<Version>"},
        {"<Version>1<Version>2", "<Version>2"},
        {std::string("<Version>1\0 2", 13), "<Version>1"},
        {"<Version>1</Version>", std::nullopt},
        {"<Versio", std::nullopt},
        {"", std::nullopt},
    };
    const TempDir dir;
    for (const auto& [content, expected] : cases) {
        WriteFile(dir / "file", content);
        std::string version;
        const bool found = VersionControl().GetModelVersion(dir / "file", version);
        EXPECT_EQ(found ? std::optional(version) : std::nullopt, expected) << content;
    }
}

TEST(VersionControl, StampedGraphSetMatchesOnlyItsModel) {
    const TempDir dir;
    WriteFile(dir / "model", "m<Version>1");
    WriteFile(dir / "other", "m<Version>2");
    for (const char* name : {"fst", "words", "cfg"}) {
        WriteFile(dir / name, "x");
    }
    const VersionControl control;
    const auto stamp = [&] {
        return control.AddModelVersion(dir / "model", dir / "fst", dir / "words", dir / "cfg", dir / "w2p");
    };
    // Without w2p the stamp fails and must leave fst bare: the check below finds no record in it,
    // and after the second try it holds just one.
    EXPECT_FALSE(stamp());
    WriteFile(dir / "w2p", "x");
    EXPECT_EQ(control.CheckModelVersion({dir / "model", "", dir / "fst"}, false), 3);

    ASSERT_TRUE(stamp());
    EXPECT_EQ(ReadFile(dir / "fst"), "x\n<Version>1");
    EXPECT_EQ(ReadFile(dir / "words"), "x<Version>1");
    EXPECT_EQ(ReadFile(dir / "cfg"), "x<Version>1");
    EXPECT_EQ(ReadFile(dir / "w2p"), "x\n<Version>1");
    // The flag picks the path to compare: false takes the first and reports a mismatch as 1, true
    // takes the second and reports it as 2.
    EXPECT_EQ(control.CheckModelVersion({dir / "model", dir / "other", dir / "fst"}, false), 0);
    EXPECT_EQ(control.CheckModelVersion({dir / "other", "", dir / "fst"}, false), 1);
    EXPECT_EQ(control.CheckModelVersion({dir / "model", dir / "other", dir / "fst"}, true), 2);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils

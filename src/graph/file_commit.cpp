/*
 * Replaces a group of files in two passes. Every new file is synced and every existing target
 * backed up before the first rename, so most failures strike while the targets are untouched. If
 * either pass fails, Undo runs on all files.
 */
#include "graph/file_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/unique_fd.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::FileUtil;

constexpr char kLogTag[] = "FstMakerWrapper";

// One file's replacement, which can be taken back until it is destroyed.
class Replacement {
public:
    explicit Replacement(const FileMove& move) : mMove(move), mBackup(move.from + ".old") {}
    ~Replacement() { unlink(mBackup.c_str()); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool Prepare() {
        const Utils::UniqueFd file(open(mMove.from.c_str(), O_RDONLY | O_CLOEXEC));
        // The data must reach the disk before the rename, or a power cut could leave the target's
        // name on incomplete contents.
        if (!file || fdatasync(file.Get()) != 0) {
            return false;
        }
        const char* target = mMove.to.c_str();
        unlink(mBackup.c_str());  // One that a killed process left may be a link to the target.
        // Tells Undo whether to bring back the backup or delete a target that was not there
        // before.
        mHadTarget = FileUtil::FileExist(target);
        // Not every file system has hard links.
        return !mHadTarget || link(target, mBackup.c_str()) == 0 || FileUtil::CopyFile(target, mBackup.c_str());
    }

    bool Apply() {
        mApplied = FileUtil::MoveFile(mMove.from.c_str(), mMove.to.c_str());
        return mApplied;
    }

    void Undo() {
        const char* target = mMove.to.c_str();
        // A file that was never moved is skipped, so Undo may run on all of them.
        if (mApplied && !(mHadTarget ? FileUtil::MoveFile(mBackup.c_str(), target) : unlink(target) == 0)) {
            ASR_LOGE("cannot restore %{public}s", target);
        }
    }

private:
    // Refers into the caller's vector, which outlives the replacements.
    const FileMove& mMove;
    const std::string mBackup;
    bool mHadTarget = false;
    bool mApplied = false;
};

}  // namespace

bool CommitFiles(const std::vector<FileMove>& moves) {
    std::vector<Replacement> files(moves.begin(), moves.end());
    if (std::all_of(files.begin(), files.end(), std::mem_fn(&Replacement::Prepare)) &&
        std::all_of(files.begin(), files.end(), std::mem_fn(&Replacement::Apply))) {
        return true;
    }
    std::for_each(files.begin(), files.end(), std::mem_fn(&Replacement::Undo));
    return false;
}

}  // namespace DodazOreduz::Speech::Asr

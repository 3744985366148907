#pragma once

#include <unistd.h>

#include <utility>

namespace DodazOreduz::Speech::Utils {

// Owns a file descriptor; false if it was given the result of a failed open.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : mFd(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    explicit operator bool() const { return mFd >= 0; }
    int Get() const { return mFd; }

    // For writers, who must know whether closing worked.
    bool Close() { return mFd >= 0 && close(std::exchange(mFd, -1)) == 0; }

private:
    int mFd;
};

}  // namespace DodazOreduz::Speech::Utils

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files for tests. Everything here throws when it fails, which fails the test.
namespace DodazOreduz::Testing {

// A fresh folder that is removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

private:
    std::string mPath;
};

std::string ReadFile(const std::string& path);

// Creates the file's folders as well.
void WriteFile(const std::string& path, std::string_view bytes);

// The sorted names of a folder's entries.
std::vector<std::string> ListDir(const std::string& path);

// The samples of a mono 16-bit WAV file.
std::vector<int16_t> ReadWav(const std::string& path);

}  // namespace DodazOreduz::Testing

#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A new folder that is removed with all it holds.
class TempFolder {
public:
    TempFolder() : mPath(std::filesystem::temp_directory_path() / "dodaz-asr-XXXXXX") {
        if (mkdtemp(mPath.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        mPath += '/';
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    // Ends in a slash.
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

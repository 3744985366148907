/*
 * Opens plain files and handles the two bytes, zero and 'B', that mark the binary form. Both
 * classes open in binary mode for either form, so that no line end is translated.
 */
#include "toolkit/io/file_io.h"

#include <sys/stat.h>

#include "toolkit/io/error.h"

namespace kaldi {

bool InitKaldiInputStream(std::istream& is, bool* binary) {
    *binary = is.peek() == '\0';
    // In text nothing has been consumed, as peek leaves the first character for the reader.
    return !*binary || (is.get() == '\0' && is.get() == 'B');
}

void InitKaldiOutputStream(std::ostream& os, bool binary) {
    if (binary) {
        os.put('\0').put('B');
    }
}

Input::Input(const std::string& path, bool* binary) {
    if (!Open(path, binary)) {
        KALDI_ERROR("Error opening input stream ", path);
    }
}

bool Input::Open(const std::string& path, bool* binary) {
    // Opening a pipe could block for ever, and a device has no size to hold the file's counts against.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    mFile = std::ifstream(path, std::ios::binary);
    return mFile.is_open() && (binary == nullptr || InitKaldiInputStream(mFile, binary));
}

Output::Output(const std::string& path, bool binary, bool writeHeader) {
    if (!Open(path, binary, writeHeader)) {
        KALDI_ERROR("Error opening output stream ", path);
    }
}

bool Output::Open(const std::string& path, bool binary, bool writeHeader) {
    mFile = std::ofstream(path, std::ios::binary);
    if (writeHeader) {
        InitKaldiOutputStream(mFile, binary);
    }
    return mFile.good();
}

bool Output::Close() {
    // Closing flushes what is still buffered, so a full disk may show only here.
    mFile.close();
    return !mFile.fail();
}

}  // namespace kaldi

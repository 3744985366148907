#pragma once

#include <fstream>
#include <string>

// Kaldi's files. A path always names a plain file: never a command, an offset or a standard stream.
namespace kaldi {

// Consumes the marker that opens a binary file, if it is there, and tells which form the stream has.
// False if the stream begins with only half a marker.
bool InitKaldiInputStream(std::istream& is, bool* binary);

// Writes the marker if the form is binary.
void InitKaldiOutputStream(std::ostream& os, bool binary);

// A file opened for reading. With `binary` given, the marker is consumed and the form is reported there.
class Input {
public:
    Input() = default;
    // Raises a toolkit error where Open returns false.
    explicit Input(const std::string& path, bool* binary = nullptr);

    bool Open(const std::string& path, bool* binary = nullptr);
    std::istream& Stream() { return mFile; }

private:
    std::ifstream mFile;
};

// A file created, or emptied, for writing. Only Close tells whether all of it was written.
class Output {
public:
    Output() = default;
    // Raises a toolkit error where Open returns false.
    Output(const std::string& path, bool binary, bool writeHeader = true);

    bool Open(const std::string& path, bool binary, bool writeHeader = true);
    std::ostream& Stream() { return mFile; }
    bool Close();

private:
    std::ofstream mFile;
};

// Reads the object at the head of a file, in full precision. Raises a toolkit error on failure.
template <typename Object>
void ReadKaldiObject(const std::string& path, Object* object) {
    bool binary = false;
    Input input(path, &binary);
    object->Read(input.Stream(), binary);
}

}  // namespace kaldi

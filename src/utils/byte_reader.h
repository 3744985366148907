#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace DodazOreduz::Speech::Utils {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary formats are little-endian");

// Reads numbers from untrusted bytes, which it does not own and which need no alignment.
// A call that would pass the end returns false and changes nothing.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : mBytes(bytes) {}

    size_t Position() const { return mPosition; }
    size_t Remaining() const { return mBytes.size() - mPosition; }

    [[nodiscard]] bool Seek(size_t position) {
        if (position > mBytes.size()) {
            return false;
        }
        mPosition = position;
        return true;
    }

    [[nodiscard]] bool ReadBytes(size_t count, std::string_view& bytes) {
        if (count > Remaining()) {
            return false;
        }
        bytes = mBytes.substr(mPosition, count);
        mPosition += count;
        return true;
    }

    template <typename T>
    [[nodiscard]] bool Read(T& value) {
        return Copy(&value, 1);
    }

    // Allocates only once it knows that the values are there.
    template <typename T>
    [[nodiscard]] bool ReadArray(size_t count, std::vector<T>& values) {
        if (count > Remaining() / sizeof(T)) {
            return false;
        }
        values.resize(count);
        return count == 0 || Copy(values.data(), count);
    }

private:
    template <typename T>
    bool Copy(T* values, size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::string_view bytes;
        if (!ReadBytes(count * sizeof(T), bytes)) {
            return false;
        }
        std::memcpy(values, bytes.data(), bytes.size());
        return true;
    }

    std::string_view mBytes;
    size_t mPosition = 0;
};

// The writing side: appends a number as ByteReader reads it.
template <typename T>
void AppendBytes(std::string& bytes, const T& value) {
    static_assert(std::is_arithmetic_v<T>);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace DodazOreduz::Speech::Utils

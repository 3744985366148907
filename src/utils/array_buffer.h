#pragma once

#include <algorithm>
#include <streambuf>

namespace DodazOreduz::Speech::Utils {

// Lets a stream read bytes in memory, which must outlive it. It can neither seek nor put back.
class ArrayBuffer : public std::streambuf {
public:
    ArrayBuffer(const unsigned char& first, int size) : mCurrent(&first), mEnd(&first + std::max(size, 0)) {}

protected:
    int_type underflow() override { return mCurrent == mEnd ? traits_type::eof() : *mCurrent; }
    int_type uflow() override { return mCurrent == mEnd ? traits_type::eof() : *mCurrent++; }

private:
    const unsigned char* mCurrent;
    const unsigned char* mEnd;
};

}  // namespace DodazOreduz::Speech::Utils

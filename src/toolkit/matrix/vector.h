#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <utility>
#include <vector>

#include "toolkit/io/types.h"
#include "toolkit/memory/bulk_memory.h"

namespace kaldi {

// Consecutive values that a Vector or someone else owns. Real is float or double. Indexes are not checked.
template <typename Real>
class VectorBase {
public:
    int32 Dim() const { return mDim; }
    Real* Data() { return mData; }
    const Real* Data() const { return mData; }
    Real& operator()(int32 i) { return mData[i]; }
    Real operator()(int32 i) const { return mData[i]; }

    Real* begin() { return mData; }
    Real* end() { return mData + mDim; }
    const Real* begin() const { return mData; }
    const Real* end() const { return mData + mDim; }

    // With `half`, the binary form takes two bytes an element (io/half.h); nothing in the record says so.
    void Write(std::ostream& os, bool binary, bool half = false) const;

protected:
    VectorBase() = default;
    VectorBase(Real* data, int32 dim) : mData(data), mDim(dim) {}
    VectorBase(const VectorBase&) = default;
    VectorBase& operator=(const VectorBase&) = default;
    ~VectorBase() = default;

    Real* mData = nullptr;
    int32 mDim = 0;
};

// A view of values that must outlive it.
template <typename Real>
class SubVector : public VectorBase<Real> {
public:
    SubVector(Real* data, int32 dim) : VectorBase<Real>(data, dim) {}
};

template <typename Real>
class Vector : public VectorBase<Real> {
public:
    Vector() = default;
    explicit Vector(int32 dim) { Resize(dim); }
    Vector(std::initializer_list<Real> values) { Adopt(values); }
    explicit Vector(const std::vector<Real>& values) { Adopt({values.begin(), values.end()}); }
    Vector(const Vector& other) : VectorBase<Real>() { Adopt(other.mStorage); }
    Vector(Vector&& other) noexcept { Swap(&other); }
    Vector& operator=(Vector other) noexcept {
        Swap(&other);
        return *this;
    }

    // All values become zero. Allocates only beyond the largest size so far.
    void Resize(int32 dim) {
        mStorage.assign(dim, 0);
        Adopt(std::move(mStorage));
    }

    // Reads a record of either width, or with `add` adds it. `half` must be what the writer was given.
    // Raises a toolkit error on failure.
    void Read(std::istream& is, bool binary, bool add = false, bool half = false);

private:
    void Adopt(BulkVector<Real> values) {
        mStorage = std::move(values);
        this->mData = mStorage.data();
        this->mDim = static_cast<int32>(mStorage.size());
    }

    void Swap(Vector* other) noexcept {
        mStorage.swap(other->mStorage);
        std::swap(this->mData, other->mData);
        std::swap(this->mDim, other->mDim);
    }

    BulkVector<Real> mStorage;
};

}  // namespace kaldi

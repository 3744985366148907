#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/matrix/matrix.h"

namespace kaldi::nnet2 {

class Archive;

// One step of an nnet2 network. Each is either a RowComponent or a SplicingComponent.
class Component {
public:
    virtual ~Component() = default;

    // Reads a component of any type. Raises a toolkit error if it is unknown, malformed or inconsistent in itself.
    static std::unique_ptr<Component> ReadNew(std::istream& is, bool binary, bool half);

    // Reads a record of this component's type, with or without its opening token.
    void Read(std::istream& is, bool binary, bool half);
    void Write(std::ostream& os, bool binary, bool half) const;

    // The name in its tokens, such as "AffineComponent".
    virtual std::string_view Type() const = 0;
    virtual int32 InputDim() const = 0;
    virtual int32 OutputDim() const = 0;

    // Raises a toolkit error unless the parameters fit one another and the sizes are within reason.
    void Check() const;

protected:
    // The dimensions are asked for only if this holds.
    virtual bool IsConsistent() const { return true; }

    // Names the record's fields in their order, for reading and writing alike.
    virtual void Fields(Archive& archive) = 0;

    // Derives what Propagate needs from fields that have been read and found consistent.
    virtual void Prepare() {}
};

// Makes each output row of the input row at the same position.
class RowComponent : public Component {
public:
    // `out` has as many rows as `in` and does not overlap it. May run on several threads at once.
    virtual void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const = 0;

    // Whether equal inputs give equal outputs.
    virtual bool IsDeterministic() const { return true; }
};

// Makes the output row of frame t of the input rows of the frames t + c, for each c of its context.
class SplicingComponent : public Component {
public:
    // In ascending order.
    const std::vector<int32>& Context() const { return mContext; }

    // Writes output row number `row` of a batch, given the number of the input row for each context entry.
    virtual void Propagate(const MatrixBase<BaseFloat>& in, const int32* sources, int32 row, BaseFloat* out) const = 0;

    // Whether an output row depends on nothing but its sources.
    virtual bool ReadsOnlySources() const { return true; }

    bool IsConsistent() const override;

protected:
    void ContextField(Archive& archive);

private:
    std::vector<int32> mContext;
};

}  // namespace kaldi::nnet2

/*
 * Reads a model from a string of bytes and computes it on the CPU. Values lie in one growing
 * vector, the inputs first and then each layer's result, and layers and outputs refer to them by
 * index. Parse ends with a run of Evaluate on zero inputs, which rejects layers that do not fit
 * together and yields the output shapes. The helpers report malformed data by throwing; Parse and
 * Evaluate turn that into an empty result.
 */
#include "npu/network.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace NpuStandIn {
namespace {

// 2^26 floats, or 256 MiB, for one matrix.
constexpr size_t kMaxMatrixValues = size_t{1} << 26;
// Keeps Normalize from dividing by zero: a row of zeros is divided by 1e-10 and stays zero.
constexpr float kMinMeanSquare = 1e-20f;

// No exception leaves this file.
void Require(bool condition) {
    if (!condition) {
        throw std::invalid_argument("malformed model");
    }
}

class WordReader {
public:
    explicit WordReader(std::string_view bytes) : mRest(bytes) {}

    template <typename T = int32_t>
    T Read() {
        Require(sizeof(T) <= mRest.size());
        T item;
        // Copied rather than cast, since the bytes need not be aligned for T.
        std::memcpy(&item, mRest.data(), sizeof(T));
        mRest.remove_prefix(sizeof(T));
        return item;
    }

    template <typename T>
    std::vector<T> ReadList() {
        const auto count = Read<uint32_t>();
        // Tested before the allocation, so a damaged length cannot ask for more than the file
        // holds: with 40 bytes left, a list of floats has at most 10 items.
        Require(count <= mRest.size() / sizeof(T));
        std::vector<T> items(count);
        std::generate(items.begin(), items.end(), [this] { return Read<T>(); });
        return items;
    }

    bool AtEnd() const { return mRest.empty(); }

private:
    // Only a view: the bytes must outlive the reader.
    std::string_view mRest;
};

Matrix Zeros(size_t rows, size_t columns) {
    // Dividing the limit avoids the overflow that rows * columns could have; the zero test must
    // come before the division.
    Require(rows > 0 && columns > 0 && rows <= kMaxMatrixValues / columns);
    return {rows, columns, std::vector<float>(rows * columns)};
}

// Not through BLAS: the serial OpenBLAS is unsafe for concurrent calls, and the engine's lock on it is out of reach.
float Dot(const float* a, const float* b, size_t size) {
    // Eight separate sums can be kept in vector registers. For a size of 20, two rounds cover 16
    // products and inner_product adds the last 4. The order of additions affects the rounding.
    constexpr size_t kLanes = 8;
    float lanes[kLanes] = {};
    size_t done = 0;
    for (; done + kLanes <= size; done += kLanes) {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            lanes[lane] += a[done + lane] * b[done + lane];
        }
    }
    return std::inner_product(a + done, a + size, b + done, std::accumulate(lanes, lanes + kLanes, 0.0f));
}

Matrix Affine(const Matrix& in, const std::vector<float>& parameters) {
    // Each new column needs in.columns weights and one bias. With 3 input columns, 8 floats make 2
    // new columns: weights 0 to 2 and 3 to 5, then biases 6 and 7. An empty list passes here, but
    // Zeros refuses its 0 columns.
    Require(parameters.size() % (in.columns + 1) == 0);
    Matrix out = Zeros(in.rows, parameters.size() / (in.columns + 1));
    const float* biases = parameters.data() + parameters.size() - out.columns;
    for (size_t row = 0; row < out.rows; ++row) {
        for (size_t column = 0; column < out.columns; ++column) {
            out.values[row * out.columns + column] =
                biases[column] + Dot(&in.values[row * in.columns], &parameters[column * in.columns], in.columns);
        }
    }
    return out;
}

// Takes the matrix by value, because `change` works in place and later layers may still read the
// source.
template <typename Change>
Matrix MapRows(Matrix matrix, Change change) {
    for (auto row = matrix.values.begin(); row != matrix.values.end(); row += matrix.columns) {
        change(&*row, &*row + matrix.columns);
    }
    return matrix;
}

void Relu(float* begin, float* end) {
    std::transform(begin, end, begin, [](float x) { return std::max(x, 0.0f); });
}

void Tanh(float* begin, float* end) {
    std::transform(begin, end, begin, [](float x) { return std::tanh(x); });
}

void Divide(float* begin, float* end, float divisor) {
    std::transform(begin, end, begin, [divisor](float x) { return x / divisor; });
}

void Normalize(float* begin, float* end) {
    const float meanSquare = std::inner_product(begin, end, begin, 0.0f) / static_cast<float>(end - begin);
    Divide(begin, end, std::sqrt(std::max(meanSquare, kMinMeanSquare)));
}

void Softmax(float* begin, float* end) {
    // Subtracting the largest item keeps exp from overflowing and leaves the ratios as they are:
    // 1000 and 1001 become exp(-1) and 1, then about 0.27 and 0.73. The capture finds the maximum
    // before the row is overwritten.
    std::transform(begin, end, begin, [top = *std::max_element(begin, end)](float x) { return std::exp(x - top); });
    Divide(begin, end, std::accumulate(begin, end, 0.0f));
}

Matrix Splice(const Matrix& in, const std::vector<int32_t>& offsets) {
    Require(!offsets.empty() && std::is_sorted(offsets.begin(), offsets.end()));
    // Widened to 64 bits, as the difference of two 32-bit offsets can overflow.
    const auto span = static_cast<size_t>(int64_t{offsets.back()} - offsets.front());
    Require(span < in.rows);
    Matrix out = Zeros(in.rows - span, in.columns * offsets.size());
    auto next = out.values.begin();
    for (size_t row = 0; row < out.rows; ++row) {
        for (const int32_t offset : offsets) {
            // Counts from the lowest offset, so the first output row starts at input row 0.
            // Offsets -1, 0 and 2 span 3: 10 rows give 7, the first made of rows 0, 1 and 3.
            next = std::copy_n(&in.values[(row + offset - offsets.front()) * in.columns], in.columns, next);
        }
    }
    return out;
}

Matrix Append(const Matrix& left, const Matrix& right) {
    Require(left.rows == right.rows);
    Matrix out = Zeros(left.rows, left.columns + right.columns);
    auto next = out.values.begin();
    for (size_t row = 0; row < out.rows; ++row) {
        next = std::copy_n(&left.values[row * left.columns], left.columns, next);
        next = std::copy_n(&right.values[row * right.columns], right.columns, next);
    }
    return out;
}

Matrix Transpose(const Matrix& in) {
    Matrix out = Zeros(in.columns, in.rows);
    for (size_t i = 0; i < in.values.size(); ++i) {
        // Item i comes from row i / columns and column i % columns, which trade places. In a
        // matrix of 2 rows and 3 columns, item 4 is row 1, column 1 and moves to 1 * 2 + 1 = 3.
        out.values[i % in.columns * in.rows + i / in.columns] = in.values[i];
    }
    return out;
}

Matrix Reshape(const Matrix& in, int32_t columns) {
    // The values keep their order, so only the row length changes: 12 values in 4 columns make 3
    // rows.
    Require(columns > 0 && in.values.size() % columns == 0);
    return {in.values.size() / columns, static_cast<size_t>(columns), in.values};
}

Matrix Apply(const Layer& layer, const std::vector<Matrix>& values) {
    // at() throws for a value that does not exist yet, so a layer can read only inputs and earlier
    // results.
    const Matrix& in = values.at(layer.source);
    switch (layer.operation) {
        case Operation::kAffine:
            return Affine(in, layer.floats);
        case Operation::kRelu:
            return MapRows(in, Relu);
        case Operation::kTanh:
            return MapRows(in, Tanh);
        case Operation::kNormalize:
            return MapRows(in, Normalize);
        case Operation::kSoftmax:
            return MapRows(in, Softmax);
        case Operation::kSplice:
            return Splice(in, layer.ints);
        case Operation::kAppend:
            return Append(in, values.at(layer.ints.at(0)));
        case Operation::kTranspose:
            return Transpose(in);
        case Operation::kReshape:
            return Reshape(in, layer.ints.at(0));
    }
    // Reached when the file's word matches no Operation.
    throw std::invalid_argument("unknown operation");
}

Network ReadNetwork(std::string_view bytes) {
    WordReader reader(bytes);
    Require(reader.Read() == kModelMagic);
    Network network;
    network.loadDelayMs = reader.Read();
    network.runDelayMs = reader.Read();
    network.runResult = reader.Read();
    network.inputShapes = reader.ReadList<Shape>();
    for (int32_t left = reader.Read(); left > 0; --left) {
        // A braced list is evaluated from left to right, so these reads follow the order of the
        // file.
        network.layers.push_back(
            {reader.Read<Operation>(), reader.Read<uint32_t>(), reader.ReadList<int32_t>(), reader.ReadList<float>()});
    }
    network.outputValues = reader.ReadList<int32_t>();
    Require(reader.AtEnd());
    return network;
}

}  // namespace

std::optional<Matrix> MakeTensor(const Shape& shape) {
    size_t count = 1;
    for (const int32_t extent : shape) {
        // Checked by division before each multiplication, so `count` never exceeds the limit. A
        // shape of 1, 1, 80, 40 becomes 80 rows of 40 columns.
        if (extent < 1 || static_cast<size_t>(extent) > kMaxMatrixValues / count) {
            return std::nullopt;
        }
        count *= extent;
    }
    return Zeros(count / shape.back(), shape.back());
}

std::optional<Network> Network::Parse(std::string_view bytes) try {
    Network network = ReadNetwork(bytes);

    // A trial run checks the layers and tells the shapes of the outputs.
    std::vector<Matrix> inputs;
    for (const Shape& shape : network.inputShapes) {
        // value() throws on an empty optional, so a bad shape ends in the handler below like any
        // other malformed data.
        inputs.push_back(MakeTensor(shape).value());
    }
    const std::vector<Matrix> outputs = network.Evaluate(std::move(inputs)).value();
    for (const Matrix& output : outputs) {
        network.outputShapes.push_back({1, 1, static_cast<int32_t>(output.rows), static_cast<int32_t>(output.columns)});
    }
    return network;
} catch (const std::exception&) {
    return std::nullopt;
}

std::optional<std::vector<Matrix>> Network::Evaluate(std::vector<Matrix> inputs) const try {
    std::vector<Matrix> values = std::move(inputs);
    for (const Layer& layer : layers) {
        // Apply's reference into `values` is gone before push_back can move the items.
        values.push_back(Apply(layer, values));
    }
    std::vector<Matrix> outputs;
    for (const int32_t value : outputValues) {
        // Copied, not moved, as the same value may be listed twice.
        outputs.push_back(values.at(value));
    }
    return outputs;
} catch (const std::exception&) {
    return std::nullopt;
}

}  // namespace NpuStandIn

/*
 * Takes a packed model file apart into numbers and throws as soon as something does not fit the
 * expected layout. ParseDspFile reads the sizes, cuts out the network and decoder sections and
 * gives each a Cursor of its own, so positions count from the section's start and End can tell
 * that nothing is left over. Each read moves the cursor on, so the fields have to be read in file
 * order. The optional parts follow from the caller's DspLayout.
 */
#include "dsp_file.h"

#include <stdexcept>
#include <utility>

namespace DodazOreduz::Testing {
namespace {

void Require(bool holds, const std::string& what) {
    if (!holds) {
        throw std::runtime_error("bad DSP file: " + what);
    }
}

// Reads forward through a block of bytes that it owns. The position does not pass the end, so Left
// cannot wrap.
class Cursor {
public:
    explicit Cursor(std::string bytes) : mBytes(std::move(bytes)) {}

    size_t Position() const { return mPosition; }
    size_t Left() const { return mBytes.size() - mPosition; }

    std::string Bytes(size_t count) {
        // Checked before the position moves. Counts taken from the file end up here as well, so an
        // oversized one throws instead of reading past the block.
        Require(count <= Left(), "a block overruns its section");
        mPosition += count;
        return mBytes.substr(mPosition - count, count);
    }

    int64_t Unsigned(size_t width) {
        const std::string bytes = Bytes(width);
        int64_t value = 0;
        // The lowest byte comes first, so the loop starts from the last one: the bytes 34 12 (hex)
        // give 12 * 256 + 34, or 4660 in decimal. The cast keeps bytes from 128 up from turning
        // negative.
        for (size_t i = width; i-- > 0;) {
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    }

    int64_t Signed(size_t width) {
        // The upper half of the range stands for negative numbers: with two bytes, 65535 - 65536 =
        // -1. The shift needs a width below 8.
        const int64_t range = int64_t{1} << (8 * width);
        const int64_t value = Unsigned(width);
        return value < range / 2 ? value : value - range;
    }

    Numbers Unsigned(size_t width, size_t count) {
        return Many(count, [&] { return Unsigned(width); });
    }
    Numbers Signed(size_t width, size_t count) {
        return Many(count, [&] { return Signed(width); });
    }

    void Zeros(size_t count) { Require(Bytes(count) == std::string(count, '\0'), "fill is not zero"); }
    void Marker() { Require(Bytes(4) == "<QV>", "no end marker"); }
    void End() const { Require(Left() == 0, std::to_string(Left()) + " bytes are left over"); }

private:
    template <typename Read>
    static Numbers Many(size_t count, Read read) {
        Numbers values;
        while (values.size() < count) {
            values.push_back(read());
        }
        return values;
    }

    std::string mBytes;
    size_t mPosition = 0;
};

void ReadNetwork(Cursor in, const DspLayout& layout, DspFile& file) {
    file.rows = in.Unsigned(2);
    // The upper half of a four-byte row count, of which a single bit may be set.
    const int64_t flag = in.Unsigned(2);
    Require(flag <= 1, "unknown bits in the row count");
    file.hiddenLayersFlagged = flag == 1;
    const size_t reduced = in.Unsigned(4);
    // The row count above is present even if the weights are not.
    if (!layout.Has(DspLayout::kNoNetwork)) {
        file.output.weights = in.Signed(2, file.rows * layout.bottleneck);
        file.output.biases = in.Signed(4, file.rows);
        file.scales = in.Signed(2, file.rows);
    }
    file.logPriors = in.Unsigned(2, reduced);
    file.pdfs = in.Unsigned(2, reduced);
    if (layout.Has(DspLayout::kHidden) || layout.Has(DspLayout::kAligned)) {
        // Fills up to a multiple of 8 from the section's start: position 20 takes 4 bytes. The
        // outer % 8 makes it 0, not 8, at a position that is already aligned.
        in.Zeros((8 - in.Position() % 8) % 8);
    }
    for (size_t i = 0; layout.Has(DspLayout::kHidden) && i < layout.hiddenInputs.size(); ++i) {
        // Braces evaluate their elements from left to right, so the reads follow the file; the
        // arguments of an ordinary call would have no fixed order. The same holds for the arcs in
        // ReadDecoderTables.
        file.hidden.push_back(
            {in.Signed(2, layout.bottleneck * layout.hiddenInputs[i]), in.Signed(4, layout.bottleneck), in.Signed(4)});
        in.Zeros(4);
    }
    in.End();
}

void ReadDecoderTables(Cursor& in, size_t width, DspFile& file) {
    file.thresholds = in.Signed(2, 4);
    // Four one-byte values join the four two-byte ones, so the list ends up with eight.
    for (const int64_t value : in.Unsigned(1, 4)) {
        file.thresholds.push_back(value);
    }
    file.targets.resize(in.Unsigned(2));
    // The count takes two bytes in both widths; in the wide layout two zero bytes follow it.
    in.Zeros(width - 2);
    for (Numbers& target : file.targets) {
        const int64_t word = in.Unsigned(2);
        // The inner read fetches the length, which stands before the values.
        target = in.Unsigned(2, in.Unsigned(2));
        // Each target has 18 places, so one with 5 values is followed by 26 zero bytes. A length
        // above 18 wraps to a huge count, and the read throws.
        in.Zeros(2 * (18 - target.size()));
        target.insert(target.begin(), word);
    }
    for (int64_t left = in.Unsigned(width); left > 0; --left) {
        file.triples.push_back(in.Unsigned(2, 2));
    }
    for (int64_t left = in.Unsigned(width); left > 0; --left) {
        std::vector<Numbers>& arcs = file.states.emplace_back();
        for (int64_t arcsLeft = in.Unsigned(width); arcsLeft > 0; --arcsLeft) {
            arcs.push_back({in.Unsigned(width), in.Unsigned(width), in.Unsigned(width), in.Signed(width)});
        }
        // A state without arcs still takes up the room of one arc, filled with zeros.
        in.Zeros(arcs.empty() ? 4 * width : 0);
    }
}

void ReadDecoder(Cursor in, const DspLayout& layout, DspFile& file) {
    ReadDecoderTables(in, layout.Has(DspLayout::kWide) ? 4 : 2, file);
    file.flags = in.Unsigned(4, layout.Has(DspLayout::kFlags) ? 8 : 0);
    if (layout.Has(DspLayout::kAligned)) {
        // What the tables and flags leave, less the fixed tail, must be the fill: 3852 bytes are 4
        // + 8 + 3840 of the template part, and 400 are the 100 extra words. If the section is too
        // short, the unsigned difference wraps and fails the check for less than 8.
        file.decoderFill =
            in.Left() - (layout.Has(DspLayout::kDtw) ? 3852 : 0) - (layout.Has(DspLayout::kExtra) ? 400 : 0);
        Require(file.decoderFill < 8, "too much or too little in the decoder section");
        Require((file.decoderBytes + (layout.Has(DspLayout::kE2E) ? 4 : 0)) % 8 == 0, "not aligned");
        in.Zeros(file.decoderFill);
    }
    // The sixth flag word repeats the length of the fill, so it can be compared only after the
    // fill has been worked out.
    Require(file.flags.empty() || file.flags[5] == static_cast<int64_t>(file.decoderFill), "wrong fill word");
    if (layout.Has(DspLayout::kDtw)) {
        // The size includes its own four bytes.
        Require(in.Unsigned(4) == 3852, "wrong template size");
        file.dtwParams = in.Signed(2, 4);
        in.Zeros(3840);
    }
    file.extra = in.Signed(4, layout.Has(DspLayout::kExtra) ? 100 : 0);
    in.End();
}

}  // namespace

DspFile ParseDspFile(const std::string& bytes, const DspLayout& layout) {
    Cursor in(bytes);
    // These two words open the file only with an end-to-end block; otherwise a count of 0 reads
    // nothing and `sizes` stays empty.
    const Numbers sizes = in.Unsigned(4, layout.Has(DspLayout::kE2E) ? 2 : 0);
    DspFile file;
    file.networkBytes = in.Unsigned(4);
    file.decoderBytes = in.Unsigned(4);
    ReadNetwork(Cursor(in.Bytes(file.networkBytes)), layout, file);
    ReadDecoder(Cursor(in.Bytes(file.decoderBytes)), layout, file);
    in.Marker();
    if (!sizes.empty()) {
        // The first size covers what lies between the two size words and this point, marker
        // included, so the check has to come right after the marker.
        Require(sizes[0] == static_cast<int64_t>(in.Position()) - 8, "wrong kws1 size");
        file.e2e = ParseE2EBlock(in.Bytes(sizes[1]));
        // The block ends with a marker of its own, which ParseE2EBlock has read; this is a second
        // one.
        in.Marker();
    }
    in.End();
    return file;
}

DspE2E ParseE2EBlock(const std::string& bytes) {
    Cursor in(bytes);
    DspE2E block{in.Unsigned(4, 12), {}};
    while (block.arrays.size() < 6) {
        const int64_t bits = in.Unsigned(4);
        Numbers& array = block.arrays.emplace_back(in.Signed(2, in.Unsigned(4)));
        // The array's first word goes in front of its values, so element 0 is not a value.
        array.insert(array.begin(), bits);
    }
    // Fills up to 4 past a multiple of 8, so that the four-byte marker ends on one: position 50
    // takes 2 bytes, and the marker then runs from 52 to 56.
    in.Zeros((12 - in.Position() % 8) % 8);
    // The first two head words add up to the block without its marker and without 8 further bytes,
    // so this is checked before the marker is read.
    Require(block.head[0] + block.head[1] + 8 == static_cast<int64_t>(in.Position()), "wrong end-to-end size");
    in.Marker();
    in.End();
    return block;
}

}  // namespace DodazOreduz::Testing

#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "toolkit/io/types.h"

namespace kaldi::nnet3 {

// An expression that says how a node's input at time t is made of the values of other nodes.
struct Descriptor {
    enum class Kind {
        kNode,          // `dim` columns of `node`, from column `number` on
        kConst,         // `dim` times `real`
        kAppend,        // the parts side by side
        kSum,           // their sum
        kScale,         // the part times `real`
        kOffset,        // the part at t + `number`
        kRound,         // the part at t rounded down to a multiple of `number`
        kSwitch,        // part number t modulo their count
        kReplaceIndex,  // the part at a fixed time, which is how networks read an i-vector
        kIfDefined,     // the part where it exists, else zeros
        kFailover,      // the first part where it exists, else the second
    };

    Kind kind = Kind::kConst;
    int32 dim = 0;
    int32 node = -1;
    int32 number = 0;
    BaseFloat real = 0;
    std::vector<Descriptor> parts;

    // Whether this exists without one of its own parts.
    bool IsOptional(const Descriptor& part) const {
        return (kind == Kind::kIfDefined || kind == Kind::kFailover) && &part == &parts.front();
    }
};

// Gives the kNode descriptor of all columns of a named node, or raises a toolkit error.
using NodeLookup = std::function<Descriptor(std::string_view name)>;

// Raises a toolkit error on bad syntax and on dimensions that do not fit.
Descriptor ParseDescriptor(std::string_view text, const NodeLookup& lookup);

}  // namespace kaldi::nnet3

#pragma once

#include <unordered_map>
#include <vector>

#include "toolkit/fstext/graph_common.h"

namespace kaldi::graph {

// Numbers strings of labels, so that equal strings have equal ids. They are stored as a tree of prefixes.
class LabelStrings {
public:
    using Id = int32_t;
    static constexpr Id kEmpty = 0;

    Id Append(Id string, Label label) {
        const auto [entry, isNew] = mIds.try_emplace(PairKey(string, label), static_cast<Id>(mNodes.size()));
        if (isNew) {
            mNodes.push_back({string, label, Length(string) + 1});
        }
        return entry->second;
    }

    size_t Length(Id string) const { return mNodes[string].length; }

    Id CommonPrefix(Id a, Id b) const {
        while (a != b) {
            Id& longer = Length(a) >= Length(b) ? a : b;
            longer = mNodes[longer].prefix;
        }
        return a;
    }

    // `string` without its first `count` labels.
    Id DropFront(Id string, size_t count) {
        if (count == 0) {
            return string;
        }
        Id rest = kEmpty;
        for (const Label label : Labels(string, count)) {
            rest = Append(rest, label);
        }
        return rest;
    }

    // The labels from position `first` on.
    std::vector<Label> Labels(Id string, size_t first = 0) const {
        std::vector<Label> labels(Length(string) - first);
        for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
            *label = mNodes[string].last;
            string = mNodes[string].prefix;
        }
        return labels;
    }

private:
    struct Node {
        Id prefix;
        Label last;
        size_t length;
    };

    std::vector<Node> mNodes = {{kEmpty, kEpsilon, 0}};
    std::unordered_map<uint64_t, Id> mIds;
};

}  // namespace kaldi::graph

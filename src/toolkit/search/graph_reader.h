#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <fst/fst-decl.h>

#include "toolkit/search/arc_table.h"

namespace fst {

// Reads a binary OpenFst file of the type "vector" or "const" with tropical weights. The path names a plain file,
// never a command or an offset. Symbol tables in the file, and whatever follows the graph, are skipped.
//
// OpenFst's own reader trusts its input; this one throws a toolkit error unless all sizes fit the file, any start
// and all arc targets exist, no label is negative and no weight is NaN or minus infinity. It never returns null.
std::unique_ptr<StdVectorFst> ReadFstKaldi(const std::string& path);

// The same for the bytes of such a file.
std::unique_ptr<StdVectorFst> ParseFst(std::string_view bytes);

// Reads and checks as ReadFstKaldi does, without making an object of every state.
kaldi::ArcTable ReadArcTable(const std::string& path);

}  // namespace fst

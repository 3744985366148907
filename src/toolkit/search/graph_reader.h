#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <fst/fst-decl.h>

namespace fst {

// Reads a binary OpenFst file of the type "vector" or "const" with tropical weights. The path names a plain file,
// never a command or an offset. Symbol tables in the file, and whatever follows the graph, are skipped.
//
// OpenFst's own reader trusts its input; this one throws a toolkit error unless all sizes fit the file, any start
// and all arc targets exist, no label is negative and no weight is NaN or minus infinity. It never returns null.
std::unique_ptr<StdVectorFst> ReadFstKaldi(const std::string& path);

// The same for the bytes of such a file.
std::unique_ptr<StdVectorFst> ParseFst(std::string_view bytes);

}  // namespace fst

#pragma once

#include <string>

#include "dodaz_asr/lexicon_info.h"
#include "graph/fst_params.h"
#include "resource/fst_paths.h"

// The graph-building functions: one build behind one handle, from its inputs to a graph set in its final place.
//
//     FstCreate, FstSetParameter, FstAddWords, FstMake, FstRelease
//
// They take turns across the whole process, except FstCancelMake. A null handle makes each fail or do nothing.
// They may throw when memory runs out.
namespace DodazOreduz::Speech::Asr {

struct FstMakerWrapper;

// The inputs of a build. Those that its kind does not use are empty.
struct ResPathInfo {
    std::string decryptedCmdPath;  // Enrolment: where the plain copy of an encrypted instruction file is kept.
    std::string chnTriePath;
    std::string chnHeapPath;
    std::string py2phPath;
    std::string treePath;
    std::string phonesPath;
    std::string engTriePath;
    std::string engHeapPath;
    std::string pinyinDictPath;   // Grammar.
    std::string whiteListPath;    // Grammar.
    std::string engG2pModelPath;  // Need not exist.
    std::string cmdPath;          // Enrolment: the instruction file.
    std::string bnfPath;          // Grammar.
};

// Where a graph set goes; all on one file system. Without an `addrMapPath` the set gets no address map.
using FstPathInfo = FstPaths;

extern "C" {

// Loads the inputs; null on failure. Points `res.cmdPath` to the plain copy of an encrypted instruction file.
FstMakerWrapper* FstCreate(const LexiconInfo& info, ResPathInfo& res);
void FstRelease(FstMakerWrapper* handle);

// These pass on to the FstMaker's operations.
void FstSetParameter(FstMakerWrapper* handle, const FstParams& params);
bool FstAddWords(FstMakerWrapper* handle, const SlotWordList& slots);
bool FstHasWakeWord(FstMakerWrapper* handle);
int FstGetWordPhoneNum(FstMakerWrapper* handle, const std::string& text);

// Builds in the folder "tmp" beside the graph, appends the model's version record and only then moves the files into
// place. After a failure the files at `out` are as they were.
bool FstMake(FstMakerWrapper* handle, const FstPathInfo& out);

// Makes FstMake fail, now or later. Any thread may call it, as long as the handle is not released meanwhile.
void FstCancelMake(FstMakerWrapper* handle);

}  // extern "C"

}  // namespace DodazOreduz::Speech::Asr

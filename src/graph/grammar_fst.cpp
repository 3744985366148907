/*
 * Builds the word grammar of a decoding graph by feeding one-word and two-word entries with fixed
 * weights to an n-gram compiler. Both MakeFstG functions follow the same path: Init ties a
 * BigramModel to the output and enters the special symbols, then the unigrams of each role go in,
 * then the bigrams that join them, and Finish prepares the result for composition. The grammar
 * build takes its bigrams from pairs of slots, the keyword build from the roles of the commands.
 */
#include "graph/grammar_fst.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/ngram_compiler.h"
#include "lexicon/text_lines.h"
#include "toolkit/fstext/fst_ops.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstMaker";
constexpr int64_t MAX_ALL_LATTICE_NUM = 2000000;

// The weights are written as base-10 logarithms and used as natural ones: -2.5 becomes about
// -5.76.
constexpr float FromLog10(double value) {
    return static_cast<float>(value * 2.302585092994046);
}

constexpr float kNever = FromLog10(-99);
constexpr float kEndLogProb = FromLog10(-0.5);
constexpr float kWordLogProb = FromLog10(-2.5);    // Of a word by itself, or at the start of a sentence.
constexpr float kFollowLogProb = FromLog10(-0.1);  // Of what the grammar expects next.
constexpr float kStartBackoff = FromLog10(-5);
// Going on by backing off costs -1 and then -2.5 for the next word, -3.5 in all, against -0.1 for
// a pair the grammar expects.
constexpr float kWordBackoff = FromLog10(-1);

// Whether the grammar may go on after a word by backing off, and whether backing off may lead to the word.
struct Backoff {
    bool from = false;
    bool to = true;
};

class BigramModel {
public:
    // Must come first: the other methods use the compiler and the two ids that are set here.
    // "<UNK>" and "<s>" get kNever, so the model practically never predicts them.
    bool Init(const Vocabulary& words, fst::StdVectorFst& grammar) {
        if (!mCompiler.InitNGram(&grammar, &words.WordTable())) {
            ASR_LOGW("init ngramCompiler fail");
            return false;
        }
        mStart = words.Id(GraphToken::kSentenceStart);
        mEnd = words.Id(GraphToken::kSentenceEnd);
        AddUnigram(mEnd, kEndLogProb, 0, {true, true});
        AddUnigram(words.Id(GraphToken::kUnknownWord), kNever, 0, {true, true});
        AddUnigram(mStart, kNever, kStartBackoff, {true, true});
        return true;
    }

    // A word's first unigram makes its state, and so decides whether it backs off.
    void AddUnigrams(const WordIdSet& ids, Backoff backoff) {
        for (const int id : ids) {
            AddUnigram(id, kWordLogProb, kWordBackoff, backoff);
        }
    }

    // Both words must have their unigrams.
    void AddBigram(int first, int second, float logProb = kFollowLogProb) {
        mNGram.words = {first, second};
        mNGram.logProb = logProb;
        mNGram.backoff = 0;
        mCompiler.ConsumeNgram(mNGram, {/*highestOrder=*/true, /*addBackoff=*/false, /*stateOnly=*/false});
    }

    // Gives each word the path from "<s>" to "</s>" at -2.5 and -0.1, together -2.6. For a word
    // that backing off may not reach, the first bigram is also its way in from the start.
    void AddOneWordSentences(const WordIdSet& ids) {
        for (const int id : ids) {
            AddBigram(mStart, id, kWordLogProb);
            AddBigram(id, mEnd);
        }
    }

    int Start() const { return mStart; }
    int End() const { return mEnd; }

private:
    void AddUnigram(int id, float logProb, float backoffWeight, Backoff backoff) {
        // The last flag is the reverse of backoff.to: such a word gets a state but no unigram arc,
        // so only bigrams lead to it.
        mCompiler.ConsumeNgram({{id}, logProb, backoffWeight}, {/*highestOrder=*/false, backoff.from, !backoff.to});
    }

    NGramCompiler mCompiler;
    NGram mNGram;  // Reused: there may be millions.
    int mStart = 0;
    int mEnd = 0;
};

// Points into the vocabulary's own sets, so the vocabulary must not change while these are in use.
struct SlotBigram {
    const WordIdSet* first;
    const WordIdSet* second;

    // Widened before multiplying: 70,000 by 70,000 words is 4.9 billion, too much for 32 bits.
    uint64_t Pairs() const { return static_cast<uint64_t>(first->size()) * second->size(); }
};

std::vector<SlotBigram> ReorderBigram(const Vocabulary& words, const std::set<std::string>& bigrams) {
    std::vector<SlotBigram> ordered;
    for (const std::string& bigram : bigrams) {
        const std::vector<std::string> slots = Utils::Pieces(bigram, " ");
        if (slots.size() != 2) {
            ASR_LOGW("invalid bigram, parsed by bnf_parser");
            continue;
        }
        ordered.push_back({&words.IdsOfSlot(slots[0]), &words.IdsOfSlot(slots[1])});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SlotBigram& a, const SlotBigram& b) { return a.Pairs() < b.Pairs(); });
    return ordered;
}

// The count runs on across all slot pairs. Once it is past the limit, each later call returns at
// its first pair, so the caller needs no check of its own.
void HandleBigram(const SlotBigram& bigram, int64_t& allLatticeNum, BigramModel& model) {
    for (const int first : *bigram.first) {
        for (const int second : *bigram.second) {
            if (allLatticeNum > MAX_ALL_LATTICE_NUM) {
                ASR_LOGI("mAllLatticeNum:%{public}lld, more than MAX_ALL_LATTICE_NUM",
                         static_cast<long long>(allLatticeNum));
                return;
            }
            model.AddBigram(first, second);
            ++allLatticeNum;
        }
    }
}

// A prefix leads to every enrolled word, but gets no bigram to "</s>" or to a suffix. "<s>",
// prefix, enrolled word, "</s>" costs four times less than it seems: three steps of -0.1, or -0.3.
void AddPrefixUsrIds(const KeywordRoles& roles, BigramModel& model) {
    for (const int prefix : roles.prefixIds) {
        model.AddBigram(model.Start(), prefix);
        for (const int other : roles.otherIds) {
            model.AddBigram(prefix, other);
        }
    }
}

// The mirror of the prefixes: a suffix is expected only after an enrolled word, and the sentence
// is expected to end after it.
void AddSuffixUsrIds(const KeywordRoles& roles, BigramModel& model) {
    for (const int suffix : roles.suffixIds) {
        model.AddBigram(suffix, model.End());
        for (const int other : roles.otherIds) {
            model.AddBigram(other, suffix);
        }
    }
}

void Finish(fst::StdVectorFst& grammar) {
    // Back-off arcs read "#0", which is an ordinary label here, so removing epsilons leaves them
    // in place.
    kaldi::RmEpsilon(&grammar);
    // Composition needs one side sorted on the labels it matches, and a lexicon composed in front
    // of G matches on G's input.
    kaldi::ArcSortByInput(&grammar);
}

}  // namespace

bool MakeFstG(const Vocabulary& words, const SlotWordRoles& roles, const std::set<std::string>& bigrams,
              const FstParams& params, fst::StdVectorFst& grammar) {
    BigramModel model;
    if (!model.Init(words, grammar)) {
        return false;
    }
    // Targets go first, so a word that has both roles keeps the target settings.
    model.AddUnigrams(roles.tgtWordIds, {params.tgtWordsAddBackoff, !params.tgtWordsIsUsr});
    model.AddUnigrams(roles.auxWordIds, {params.auxWordsAddBackoff, !params.auxWordsIsUsr});
    model.AddOneWordSentences(roles.tgtWordIds);
    model.AddOneWordSentences(roles.auxWordIds);
    int64_t allLatticeNum = 0;
    for (const SlotBigram& bigram : ReorderBigram(words, bigrams)) {
        HandleBigram(bigram, allLatticeNum, model);
    }
    Finish(grammar);
    return true;
}

bool MakeFstG(const Vocabulary& words, const KeywordRoles& roles, const FstParams& params, fst::StdVectorFst& grammar) {
    BigramModel model;
    if (!model.Init(words, grammar)) {
        return false;
    }
    // Enrolled words cannot be reached by backing off, only from the start or after a prefix.
    // otherIds holds no commands, so this does not fix the state of a word that the next lines
    // add.
    model.AddUnigrams(roles.otherIds, {params.usrWordsAddBackoff, false});
    model.AddUnigrams(roles.prefixIds, {true, true});
    model.AddUnigrams(roles.suffixIds, {false, true});
    model.AddUnigrams(roles.soloIds, {params.soloWordsAddBackoff, true});
    AddPrefixUsrIds(roles, model);
    AddSuffixUsrIds(roles, model);
    model.AddOneWordSentences(roles.soloIds);
    // Also supplies the step from an enrolled word to "</s>", which sentences with a prefix but no
    // suffix end on.
    model.AddOneWordSentences(roles.otherIds);
    Finish(grammar);
    return true;
}

}  // namespace DodazOreduz::Speech::Asr

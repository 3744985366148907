/*
 * Gives the file name of each wake-up resource, chosen at the moment of the call from two
 * process-wide flags. The getters hand their candidate names to Pick, which reads the flags; the
 * setters only store them. Set both flags before names are fetched, because a string already
 * returned does not follow a later change. Each flag is atomic by itself, but the two are not set
 * in one step, so a reader in between can see one new and one old value.
 */
#pragma once

#include <atomic>
#include <string>

namespace DodazOreduz::Wakeup {

// The process-wide switch between the plain and the packed names of the wake-up resource files.
// A setting holds for every reader until somebody changes it. The names start with "/".
class WakeupConf {
public:
    static void SetConf(bool packed) { mPacked = packed; }

    // Six of the packed files have an extended variant.
    static void SetNodesExt(bool extended) { mExtended = extended; }

    static std::string GetAcousticModelTxt() { return Pick("/acoustic.txt", "/kws1_acousticsModel_02.pb"); }
    static std::string GetChnHeap() { return Pick("/chn_heap", "/kws2_domainDict_01.dat"); }
    static std::string GetChnTrie() { return Pick("/chn-darts.dic", "/kws2_domainDict_02.dat"); }
    static std::string GetEngHeap() { return Pick("/eng_heap", "/kws2_domainDict_06.dat"); }
    static std::string GetEngTrie() { return Pick("/eng-darts.dic", "/kws2_domainDict_07.dat"); }
    static std::string GetPhones() { return Pick("/phones.txt", "/kws2_domainDict_08.dat"); }
    static std::string GetPinYinDict() { return Pick("/pinyin2cmu", "/kws2_domainDict_09.dat"); }
    static std::string GetTree() { return Pick("/tree", "/kws2_domainDict_10.dat"); }
    static std::string GetAllModelConf() { return Pick("/allmodel_wakeup_config", "/kws1_domainDict_01.dat"); }
    static std::string GetPhraseBgWords() { return Pick("/dsp002.json", "/kws1_domainDict_13.dat"); }
    // Not packed gives "/wakeup_config" whatever the other flag says; packed gives the name ending
    // in 02, and packed and extended the one ending in 14.
    static std::string GetWakeupConf() {
        return Pick("/wakeup_config", "/kws1_domainDict_02.dat", "/kws1_domainDict_14.dat");
    }
    static std::string GetBgWordsList() {
        return Pick("/bg_words_list", "/kws1_domainDict_03.dat", "/kws1_domainDict_15.dat");
    }
    static std::string GetBgWordsListProper() {
        return Pick("/proper_bg_words_list", "/kws1_domainDict_04.dat", "/kws1_domainDict_16.dat");
    }
    static std::string GetG2PTxt() { return Pick("/g2p.txt", "/kws1_domainDict_07.dat", "/kws1_domainDict_17.dat"); }
    static std::string GetG2PTxtProper() {
        return Pick("/proper_g2p.txt", "/kws1_domainDict_08.dat", "/kws1_domainDict_18.dat");
    }
    static std::string GetPhraseSoloWords() {
        return Pick("/dsp001.json", "/kws1_domainDict_12.dat", "/kws1_domainDict_19.dat");
    }
    // This name depends on neither flag.
    static std::string GetE2EModel() { return "/kws1_acousticsModel_03.pb"; }

private:
    static const char* Pick(const char* plain, const char* packed) { return mPacked ? packed : plain; }
    static const char* Pick(const char* plain, const char* packed, const char* extended) {
        // The extended name takes the place of the packed one, so it has no effect until packing
        // is on.
        return Pick(plain, mExtended ? extended : packed);
    }

    // Being inline, the flags have one definition for all sources that include this header. Both
    // start as false, so the plain names hold until a setter is called.
    static inline std::atomic<bool> mPacked{false};
    static inline std::atomic<bool> mExtended{false};
};

}  // namespace DodazOreduz::Wakeup

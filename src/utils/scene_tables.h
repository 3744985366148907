#pragma once

// Where each scene finds its folder, its configuration sections and its graph set.

#include <array>

#include "dodaz_asr/scene.h"

namespace DodazOreduz::Speech::Asr {

struct ScenePath {
    int scene;
    const char* folder;
};

// The scenes' folders below "/fst/".
inline constexpr ScenePath PATHS_MAP[] = {
    {kSceneNone, ""},
    {kSceneIncomingCall, "/incomingcall/"},
    {kSceneCallAnswer, "/tavix/"},
    {kSceneEnrollment, "/kws_enroll/"},
    {kSceneWakeupNormal, "/kws_normal/"},
    {kSceneWakeupDriving, "/kws_drv/"},
    {kSceneWakeupOffice, "/kws_pcoffice/"},
    {kSceneWakeupEchoCancelled, "/kws_aec/"},
};

// Empty for a scene without a folder of its own.
constexpr const char* SceneFolder(int scene) {
    for (const ScenePath& row : PATHS_MAP) {
        if (row.scene == scene) {
            return row.folder;
        }
    }
    return "";
}

// The columns of KwsConfRow::sections.
enum Nnet2ConfIndex { kConfMain, kConfE2E, kConfEnglish, kConfPhoneThres, kConfColumns };

struct KwsConfRow {
    std::array<const char*, kConfColumns> sections;  // Of the wake-up configuration; empty where there is none.
    int fstListIndex;                                // Into kKwsFstList.
};

// One row for each of the scenes 401 to 409.
inline constexpr KwsConfRow kKwsSceneTable[] = {
    {{"Recognition", "LPE2EDecoderParams", "EngParams", "LpPhonesThrd"}, 0},
    {{"DrvParam", "E2EDecoderParams", "", ""}, 1},
    {{"PcParam", "PcE2EDecoderParams", "", ""}, 2},
    {{"", "", "", ""}, 3},
    {{"", "", "", ""}, 0},
    {{"AecParam", "AecE2EDecoderParams", "", ""}, 5},
    {{"", "E2EDecoderParams", "", ""}, 8},
    {{"", "", "", ""}, 9},
    {{"", "", "", ""}, 10},
};

// One row for each update index ("set_params_index").
inline constexpr KwsConfRow kKwsUpdateTable[] = {
    {{"BoundaryParam", "LPE2EDecoderParams", "EngBoundaryParams", "LpPhonesThrd"}, 6},
    {{"AecBoundaryParam", "AecE2EDecoderParams", "EngBoundaryParams", "AecPhonesThrd"}, 6},
    {{"AecParam", "AecE2EDecoderParams", "", ""}, 5},
    {{"AecParam", "AecE2EDecoderParams", "EngAecParams", "AecPhonesThrd"}, 0},
    {{"DrvBoundaryParam", "E2EDecoderParams", "EngBoundaryParams", ""}, 6},
    {{"PcBoundaryParam", "PcE2EDecoderParams", "EngBoundaryParams", ""}, 6},
    {{"NoiseRecognition", "LPE2EDecoderParams", "EngParams", "LpPhonesThrd"}, 5},
    {{"AecNoiseParam", "AecE2EDecoderParams", "EngAecParams", "AecPhonesThrd"}, 5},
    {{"E2ERecognition", "LPE2EDecoderParams", "EngParams", "LpPhonesThrd"}, 0},
    {{"NoiseRecognition", "LPE2EDecoderParams", "EngParams", "LpPhonesThrd"}, 5},
    {{"AecNoiseParam", "AecE2EDecoderParams", "EngAecParams", "AecPhonesThrd"}, 5},
    {{"DrvParam", "E2EDecoderParams", "", ""}, 1},
    {{"PcParam", "PcE2EDecoderParams", "", ""}, 2},
};

// The files of a wake-up graph set. The names carry no leading slash.
struct KwsFstFiles {
    const char* graph;
    const char* words;
    const char* wordsConfig;
    const char* wordToPhone;
    const char* addrMap;
};

inline constexpr KwsFstFiles kPlainKwsFstFiles = {"wakeup.fst", "wakeup.txt", "wakeup.cfg", "wakeup.w2p",
                                                  "wakeup_addr_map.txt"};

inline constexpr KwsFstFiles kKwsFstList[] = {
    kPlainKwsFstFiles,
    {"drv_wakeup.fst", "drv_wakeup.txt", "drv_wakeup.cfg", "drv_wakeup.w2p", "drv_addr_map.txt"},
    {"pcoffice_wakeup.fst", "pcoffice_wakeup.txt", "pcoffice_wakeup.cfg", "pcoffice_wakeup.w2p",
     "pcoffice_addr_map.txt"},
    {"hs_wakeup.fst", "hs_wakeup.txt", "hs_wakeup.cfg", "hs_wakeup.w2p", "hs_addr_map.txt"},
    {"hs_wakeup_02.fst", "hs_wakeup_02.txt", "hs_wakeup_02.cfg", "hs_wakeup_02.w2p", "hs_addr_map_02.txt"},
    {"aec_wakeup.fst", "aec_wakeup.txt", "aec_wakeup.cfg", "aec_wakeup.w2p", "aec_wakeup_addr_map.txt"},
    {"boundary_wakeup.fst", "boundary_wakeup.txt", "boundary_wakeup.cfg", "boundary_wakeup.w2p",
     "boundary_wakeup_addr_map.txt"},
    {"eng_aec_wakeup.fst", "eng_aec_wakeup.txt", "eng_aec_wakeup.cfg", "eng_aec_wakeup.w2p",
     "eng_aec_wakeup_addr_map.txt"},
    kPlainKwsFstFiles,
    kPlainKwsFstFiles,
    kPlainKwsFstFiles,
};

}  // namespace DodazOreduz::Speech::Asr

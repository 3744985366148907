#pragma once

namespace DodazOreduz::Speech::Asr {

// What an engine listens for: the values of "scenario_type".
enum Scene : int {
    kSceneNone = 0,
    kSceneIncomingCall = 1,  // Commands that answer or reject a call.
    kSceneDictation = 2,     // Large vocabulary, as are 5 and the domain scenes.
    kSceneLongDictation = 5,
    kSceneCallAnswer = 6,  // Phrases that answer a call on a named device.
    kSceneEnrollment = 7,  // Recordings of a user's own wake word.

    kSceneDomainFirst = 301,
    kSceneDomainLast = 309,

    kSceneWakeupNormal = 401,
    kSceneWakeupDriving = 402,
    kSceneWakeupOffice = 403,
    kSceneWakeupComposite = 405,  // Several channels, each with a decoder of its own.
    kSceneWakeupEchoCancelled = 406,
    kSceneWakeupCompositeE2E = 407,    // As 405, with end-to-end members and per-word thresholds.
    kSceneWakeupCompositePhone = 408,  // As 405, judged as the single-channel scenes are.
    kSceneWakeupLast = 419,
};

// The values of "language_type".
enum LanguageType : int {
    kLanguageChinese = 0,
    kLanguageEnglish = 1,
};

// Scenes 401 to 419.
constexpr bool IsWakeupScene(int scene) {
    return scene >= kSceneWakeupNormal && scene <= kSceneWakeupLast;
}

// The scenes that spot a keyword and take their settings from the wake-up configuration: wake-up and enrolment.
constexpr bool IsKeywordScene(int scene) {
    return scene == kSceneEnrollment || IsWakeupScene(scene);
}

// The scenes that the multi-channel composite decodes.
constexpr bool IsMultiChannelScene(int scene) {
    return scene == kSceneWakeupComposite || scene == kSceneWakeupCompositeE2E || scene == kSceneWakeupCompositePhone;
}

// Scenes 301 to 309: large vocabulary with a domain dictionary.
constexpr bool IsDomainScene(int scene) {
    return scene >= kSceneDomainFirst && scene <= kSceneDomainLast;
}

// Scenes 2, 5 and 301 to 309. The engine knows them, but has no decoder for them.
constexpr bool IsLargeVocabularyScene(int scene) {
    return scene == kSceneDictation || scene == kSceneLongDictation || IsDomainScene(scene);
}

}  // namespace DodazOreduz::Speech::Asr

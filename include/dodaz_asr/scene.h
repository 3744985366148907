#pragma once

namespace DodazOreduz::Speech::Asr {

// What an engine listens for: the values of "scenario_type".
enum Scene : int {
    kSceneNone = 0,
    kSceneIncomingCall = 1,  // Commands that answer or reject a call.
    kSceneCallAnswer = 6,    // Phrases that answer a call on a named device.
    kSceneEnrollment = 7,    // Recordings of a user's own wake word.

    kSceneWakeupNormal = 401,
    kSceneWakeupDriving = 402,
    kSceneWakeupOffice = 403,
    kSceneWakeupComposite = 405,  // Several channels, each with a decoder of its own.
    kSceneWakeupEchoCancelled = 406,
    kSceneWakeupCompositeE2E = 407,    // As 405, with end-to-end members and per-word thresholds.
    kSceneWakeupCompositePhone = 408,  // As 405, judged as the single-channel scenes are.
    kSceneWakeupLast = 419,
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

// Scenes 2, 5 and 301 to 309. The engine knows them, but has no decoder for them.
constexpr bool IsLargeVocabularyScene(int scene) {
    return scene == 2 || scene == 5 || (scene >= 301 && scene <= 309);
}

}  // namespace DodazOreduz::Speech::Asr

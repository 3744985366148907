/*
 * Logs the exception being handled by rethrowing it and sorting it by type.
 */
#include "engine/guarded.h"

#include <json/value.h>

#include <stdexcept>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngine";

}  // namespace

void LogCurrentException(const char* what) noexcept {
    try {
        // There must be an exception in handling: a bare throw without one ends the process
        // through std::terminate.
        throw;
    } catch (const Json::LogicError&) {
        ASR_LOGE("%{public}s, json logic error", what);
    } catch (const std::length_error&) {
        ASR_LOGE("%{public}s, length error", what);
    } catch (const std::exception& error) {
        ASR_LOGE("%{public}s, %{public}s", what, error.what());
    } catch (...) {
        ASR_LOGE("%{public}s, unknown exception", what);
    }
}

}  // namespace DodazOreduz::Speech::Asr

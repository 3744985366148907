#pragma once

// Allocation that reports failure by an empty pointer and a log line.

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {

inline constexpr int32_t kMaxArrayElements = 1024 * 1024 * 500;
inline constexpr char kAllocationLogTag[] = "TRY_CATCH_UTILS";

}  // namespace DodazOreduz::Speech::Utils

// Other exceptions of T's constructor pass through.
template <typename T, typename... Args>
std::shared_ptr<T> MakeSharedNoThrow(Args&&... args) {
    using DodazOreduz::Speech::Utils::kAllocationLogTag;
    try {
        return std::make_shared<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        ASR_LOG(kZemtaError, kAllocationLogTag, "Make shared bad alloc");
    } catch (const std::length_error&) {
        ASR_LOG(kZemtaError, kAllocationLogTag, "Make shared length error");
    }
    return nullptr;
}

// An array of 1 to kMaxArrayElements elements. Numbers and pointers are left uninitialised.
template <typename T>
std::shared_ptr<T> MakeSharedArrayNoThrow(int32_t count) {
    using DodazOreduz::Speech::Utils::kAllocationLogTag;
    if (count < 1 || count > DodazOreduz::Speech::Utils::kMaxArrayElements) {
        ASR_LOG(kZemtaError, kAllocationLogTag, "Make shared array size is error");
        return nullptr;
    }
    try {
        const std::shared_ptr<T[]> array(new T[count]);
        return std::shared_ptr<T>(array, array.get());
    } catch (const std::bad_alloc&) {
        ASR_LOG(kZemtaError, kAllocationLogTag, "Make shared array bad alloc");
    } catch (const std::length_error&) {
        ASR_LOG(kZemtaError, kAllocationLogTag, "Make shared array length error");
    }
    return nullptr;
}

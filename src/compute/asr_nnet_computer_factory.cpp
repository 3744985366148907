/*
 * Turns a compute type into an executor: the CPU one is built anew for each request, while the NPU
 * one comes from the shared pool. A failed allocation and a type without an executor both end as
 * an empty pointer.
 */
#include "compute/asr_nnet_computer_factory.h"

#include "compute/asr_nnet_computer_client.h"
#include "compute/gru_cpu_computer.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "AsrNnetComputerFactory";

}  // namespace

std::shared_ptr<Utils::INnetComputer> AsrNnetComputerFactory::CreateAsrNnetComputer(NnetComputeType type) {
    const int number = static_cast<int>(type);
    std::shared_ptr<Utils::INnetComputer> computer;
    if (type == NnetComputeType::kGruCpu) {
        computer = MakeSharedNoThrow<Utils::GruCpuComputer>();
    } else if (type == NnetComputeType::kNpu) {
        computer = AsrNnetComputerClient::AllocInst();
    } else if (type != NnetComputeType::kCpu) {
        // Reached by a value such as 2, which the enum does not name; kCpu gets just the failure
        // log below.
        ASR_LOGE("Unknown computer type: %{public}d", number);
    }

    if (computer) {
        ASR_LOGI("Create nnet computer success, %{public}d", number);
    } else {
        ASR_LOGE("Create nnet computer failed, %{public}d", number);
    }
    return computer;
}

}  // namespace DodazOreduz::Speech::Asr

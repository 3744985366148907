#include "compute/npu_implementor_factory.h"

#include "compute/third_npu_implementor.h"
#include "compute/velq_npu_implementor.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "NpuImplementorFactory";

}  // namespace

std::shared_ptr<INpuImplementor> NpuImplementorFactory::CreateNpuImplementor(const ComputerConfig& config) {
    const int type = config.implementor_type_;
    std::shared_ptr<INpuImplementor> implementor;
    if (type == kVelqImplementor) {
        implementor = MakeSharedNoThrow<VelqNpuImplementor>(config);
    } else if (type == kThirdImplementor) {
        implementor = MakeSharedNoThrow<ThirdNpuImplementor>(config);
    } else {
        ASR_LOGE("invalid npu implementor type:%{public}d", type);
    }

    if (implementor) {
        ASR_LOGI("Create npu implementor success, type:%{public}d", type);
    } else {
        ASR_LOGE("Create npu implementor failed, type:%{public}d", type);
    }
    return implementor;
}

}  // namespace DodazOreduz::Speech::Utils

/*
 * Restricts the calling thread to the slow or the fast cores, or lets it run on all of them again.
 * The first successful bind of a type reads each core's capacity from sysfs, turns the list into a
 * CPU mask and passes that to the kernel. The mask of each type is then kept for the whole process
 * and shared between threads under a mutex, so later binds open no files.
 */
#include "utils/sched_utils.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "SchedUtils";

size_t CpuCount() {
    // A failing sysconf gives -1, which becomes 0 cores. The upper bound keeps each index within
    // the bits of a cpu_set_t.
    static const size_t count = std::clamp<long>(sysconf(_SC_NPROCESSORS_CONF), 0, CPU_SETSIZE);
    return count;
}

bool ReadCpuCapacity(size_t cpu, uint32_t& capacity) {
    const std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity";
    std::ifstream file(path);
    if (!file) {
        ASR_LOGE("open cpu capacity(%{public}s) failed", path.c_str());
        return false;
    }
    if (!(file >> capacity)) {
        ASR_LOGE("read cpu failed");
        return false;
    }
    return true;
}

void SetAffinity(const cpu_set_t& cpus) {
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
        ASR_LOGE("Error setting affinity\n");
    }
}

void BindCpus(CpusType type) {
    cpu_set_t cpus;
    if (FindCpusWithCapacity(type, cpus) != 0) {
        ASR_LOGE("Error detecting cpu topology\n");
        return;
    }
    SetAffinity(cpus);
}

}  // namespace

cpu_set_t SelectCpus(CpusType type, const std::vector<uint32_t>& capacities) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const auto smallest = std::min_element(capacities.begin(), capacities.end());
    for (size_t cpu = 0; cpu < capacities.size(); ++cpu) {
        // A core is taken when both tests agree. Capacities 400, 400 and 1024 give cores 0 and 1
        // as slow and core 2 as fast; if all are equal, the fast set stays empty.
        if ((capacities[cpu] == *smallest) == (type == CpusType::kSlow)) {
            CPU_SET(cpu, &cpus);
        }
    }
    return cpus;
}

int FindCpusWithCapacity(CpusType type, cpu_set_t& cpus) {
    // Decoders rebind twice for every chunk, so the answer is kept. It has no destructor: they may outlive main.
    static std::mutex mutex;
    static std::optional<cpu_set_t> slowCpus;
    static std::optional<cpu_set_t> fastCpus;

    CPU_ZERO(&cpus);
    const std::lock_guard lock(mutex);
    std::optional<cpu_set_t>& known = type == CpusType::kSlow ? slowCpus : fastCpus;
    // After a failed read this stays unset, so the caller gets an empty set and the next call
    // reads the files again.
    if (!known) {
        std::vector<uint32_t> capacities(CpuCount());
        for (size_t cpu = 0; cpu < capacities.size(); ++cpu) {
            if (!ReadCpuCapacity(cpu, capacities[cpu])) {
                return -1;
            }
        }
        known = SelectCpus(type, capacities);
    }
    cpus = *known;
    return 0;
}

void SchedUtils::BindFastCpus() {
    BindCpus(CpusType::kFast);
}

void SchedUtils::BindSlowCpus() {
    BindCpus(CpusType::kSlow);
}

void SchedUtils::UnbindCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (size_t cpu = 0; cpu < CpuCount(); ++cpu) {
        CPU_SET(cpu, &cpus);
    }
    SetAffinity(cpus);
}

}  // namespace DodazOreduz::Speech::Utils

/*
 * Counts usable cores from the affinity mask, or else the hardware, and sizes a run's threads by
 * its terms.
 */
#include "threads/cores.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace rt {

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// 20 terms on 4 cores give 20 / 8 = 2 threads; 7 terms give 0, raised to 1.
int threads_for_terms(int terms, int cores) { return std::clamp(terms / TERMS_PER_THREAD, 1, std::max(cores, 1)); }

}  // namespace rt

#pragma once
// The cores this process may run on, the default number of worker threads.
namespace rt {

// At least 1; follows the process's CPU affinity (taskset, a batch system's
// allocation) where the system reports it.
int available_cores();

// The worker threads of a run that names none, by its work: one for every
// TERMS_PER_THREAD Fourier terms of its largest layer or case, at least 1 and
// at most `cores`. Below 16 terms a second thread costs more CPU than it
// saves time (starting and waking the workers, sharing the phase matrices),
// and 8 terms a thread keep the workers busy up to 8 threads.
inline constexpr int TERMS_PER_THREAD = 8;
int threads_for_terms(int terms, int cores = available_cores());

}  // namespace rt

#pragma once
// The cores this process may run on, the default number of worker threads.
namespace rt {

// At least 1; follows the process's CPU affinity (taskset, a batch system's
// allocation) where the system reports it.
int available_cores();

}  // namespace rt

#pragma once

// The processors this process may run on: the count of its affinity mask, which a shell's taskset,
// a container's or a batch system's cpuset narrows, so that a run on four processors of a shared
// server starts four workers, not one per processor of the machine. The hardware threads where
// the system gives no mask; at least 1.
int UsableCpuCount() noexcept;

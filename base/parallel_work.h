#pragma once

#include <functional>

// Calls work(t) once for each t in [0, threads): t = 0 on the calling thread, the others on
// threads of their own, or on the calling thread where no more threads can be started. Returns
// when every call has returned, then throws the first exception, by t, that a call let out.
void RunOnThreads(int threads, const std::function<void(int)>& work);

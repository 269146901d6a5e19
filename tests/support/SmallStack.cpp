/*
 * Runs a callable on a new pthread with a chosen stack size and joins it, so the call blocks until
 * the work is done.
 */
#include "SmallStack.hpp"

#include <pthread.h>

#include <stdexcept>

namespace {

void* trampoline(void* arg)
{
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

} // namespace

void runWithStack(std::size_t stackBytes, const std::function<void()>& work)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attr);
    if (started != 0)
        throw std::runtime_error("cannot start a thread");
    // Joining before returning keeps `work`, which the thread reaches only by address, alive for
    // the thread's whole run.
    pthread_join(thread, nullptr);
}

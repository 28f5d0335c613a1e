/*
 * Thread, lock and condition on POSIX threads, each member a thin call into pthreads. runThread
 * adapts pthread's start signature to WorkerThread::run. The WorkerThread passed as its argument
 * must therefore outlive the thread, which the join in its destructor provides.
 */
#include <time.h>
#include <unistd.h>

#include "io/worker_thread.h"

namespace saddlebag {

namespace {

void* runThread(void* parameter) {
    static_cast<WorkerThread*>(parameter)->run();
    return nullptr;
}

}  // namespace

ThreadLock::ThreadLock() {
    pthread_mutex_init(&state_, nullptr);
}

ThreadLock::~ThreadLock() {
    pthread_mutex_destroy(&state_);
}

void ThreadLock::enter() {
    pthread_mutex_lock(&state_);
}

void ThreadLock::leave() {
    pthread_mutex_unlock(&state_);
}

ThreadCondition::ThreadCondition() {
    pthread_cond_init(&state_, nullptr);
}

ThreadCondition::~ThreadCondition() {
    pthread_cond_destroy(&state_);
}

void ThreadCondition::wait(ThreadLock& lock, uint32_t milliseconds) {
    timespec until;
    // pthread_cond_timedwait takes an absolute CLOCK_REALTIME deadline, so the wait is turned into
    // one. With tv_nsec at 900000000 and 250 ms, the sum 1150000000 carries into one more second.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += static_cast<time_t>(milliseconds / 1000);
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    pthread_cond_timedwait(&state_, &lock.state_, &until);
}

void ThreadCondition::wakeAll() {
    pthread_cond_broadcast(&state_);
}

bool WorkerThread::start(Body body, void* context) {
    body_ = body;
    context_ = context;
    started_ = pthread_create(&handle_, nullptr, runThread, this) == 0;
    return started_;
}

void WorkerThread::join() {
    if (!started_) return;
    pthread_join(handle_, nullptr);
    // Cleared so that the destructor's join after an explicit one does nothing.
    started_ = false;
}

uint32_t processorCount() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which falls back to 1.
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

}  // namespace saddlebag

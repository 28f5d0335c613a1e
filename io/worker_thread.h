#pragma once
// The installer's own threads: a thread that runs one function, a lock and a
// condition to wait on, and the number of processors. Win32 in the installer
// (no thread library), POSIX threads on the host so that the code built on it
// is tested there unchanged; the matching worker_thread_*.cpp is chosen at
// build time.
#include <cstdint>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace saddlebag {

class ThreadLock {
public:
    ThreadLock();
    ~ThreadLock();
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;
    void enter();
    void leave();

private:
    friend class ThreadCondition;
#ifdef _WIN32
    void* state_ = nullptr;  // SRWLOCK
#else
    pthread_mutex_t state_;
#endif
};

// Holds a lock for one scope.
class LockScope {
public:
    explicit LockScope(ThreadLock& lock) : lock_(lock) { lock_.enter(); }
    ~LockScope() { lock_.leave(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    ThreadLock& lock_;
};

class ThreadCondition {
public:
    ThreadCondition();
    ~ThreadCondition();
    ThreadCondition(const ThreadCondition&) = delete;
    ThreadCondition& operator=(const ThreadCondition&) = delete;
    // Leaves `lock` (held by the caller) while it waits, at most
    // `milliseconds`, and holds it again on return. Spurious returns happen:
    // callers check their state in a loop.
    void wait(ThreadLock& lock, uint32_t milliseconds);
    void wakeAll();

private:
#ifdef _WIN32
    void* state_ = nullptr;  // CONDITION_VARIABLE
#else
    pthread_cond_t state_;
#endif
};

class WorkerThread {
public:
    using Body = void (*)(void* context);
    WorkerThread() = default;
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Runs `body(context)` on a new thread; false when none could be made.
    bool start(Body body, void* context);
    // Waits for the thread to end; nothing when none was started.
    void join();
    // The thread's own start: calls the body.
    void run() { body_(context_); }

private:
    Body body_ = nullptr;
    void* context_ = nullptr;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    pthread_t handle_{};
    bool started_ = false;
#endif
};

// The processors this process may run on, at least 1.
uint32_t processorCount();

}  // namespace saddlebag

/*
 * Thread, lock and condition on Win32: a slim reader/writer lock used only exclusively, a
 * condition variable that sleeps on it, and CreateThread with a small reserved stack.
 */
#include <windows.h>

#include "io/worker_thread.h"

namespace saddlebag {

// Both fit in the pointer-sized state_, and their zero value is their initialised state, so the
// constructors and destructors need do nothing.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "both are one pointer, zero when initialised");

namespace {

// The decoder keeps its tables on the heap; a small stack is plenty.
constexpr SIZE_T kStackReserve = 256 * 1024;

DWORD WINAPI runThread(void* parameter) {
    static_cast<WorkerThread*>(parameter)->run();
    return 0;
}

}  // namespace

ThreadLock::ThreadLock() = default;
ThreadLock::~ThreadLock() = default;

void ThreadLock::enter() {
    AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&state_));
}

void ThreadLock::leave() {
    ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&state_));
}

ThreadCondition::ThreadCondition() = default;
ThreadCondition::~ThreadCondition() = default;

void ThreadCondition::wait(ThreadLock& lock, uint32_t milliseconds) {
    // The final 0 waits with the lock held exclusively, as enter() takes it; a timeout returns
    // just like a wakeup.
    SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&state_),
                              reinterpret_cast<SRWLOCK*>(&lock.state_), milliseconds, 0);
}

void ThreadCondition::wakeAll() {
    WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&state_));
}

bool WorkerThread::start(Body body, void* context) {
    body_ = body;
    context_ = context;
    // STACK_SIZE_PARAM_IS_A_RESERVATION makes kStackReserve the reserved stack size rather than
    // the committed one.
    handle_ = CreateThread(nullptr, kStackReserve, runThread, this,
                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return handle_ != nullptr;
}

void WorkerThread::join() {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    // Cleared so that the destructor's join after an explicit one does nothing.
    handle_ = nullptr;
}

uint32_t processorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors != 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace saddlebag

#pragma once
// Routines: C++20 coroutines that wait on scaled time, real time, the next frame, or a
// piece of work finishing, and always resume on the main thread inside the frame loop.
//
//   Routine Blink() { while (true) { co_await WaitForSeconds{0.5f}; ... } }
//   timer = StartCoroutine(Blink());   StopCoroutine(timer);   StartCoroutine(timer);
//
// A stopped routine keeps its place: starting it again from the kept handle resumes it
// where it waited, as a paused timer needs.
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/AsyncOperation.h"

class Component;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, ScaledUntil, RealUntil, Until };
    Kind kind = Kind::None;
    double until = 0;
    std::function<bool()> ready;
    int frame = -1;  // frame in which it began waiting: never resumed in that same frame
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        bool finished = false;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    explicit operator bool() const { return bool(h_); }

private:
    Handle h_{};
};

// The frame of one started routine; shared by the scheduler (while it runs) and by any
// handle a component keeps (so it can be started again after a stop).
struct RoutineState {
    Routine::Handle handle{};
    Component* owner = nullptr;
    bool running = false;
    uint64_t id = 0;
    ~RoutineState();
    bool finished() const { return !handle || handle.promise().finished; }
};

// A handle to a started routine, as `StartCoroutine` returns it.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const { return state_ && state_->running && !state_->finished(); }
    bool IsFinished() const { return !state_ || state_->finished(); }
    explicit operator bool() const { return bool(state_); }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    void Reset() { state_.reset(); }

    // `co_await handle` waits until that routine has finished or been stopped for good.
    bool await_ready() const { return IsFinished(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}

private:
    std::shared_ptr<RoutineState> state_;
};

struct WaitForSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// `co_await *request` for a web request or a background package load.
struct AsyncAwaiter {
    const AsyncOperation& op;
    bool await_ready() const { return op.isDone(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
inline AsyncAwaiter operator co_await(const AsyncOperation& op) { return AsyncAwaiter{op}; }

// The scheduler: owned by the world, driven once a frame.
class RoutineScheduler {
public:
    // Starts a new routine: runs it at once up to its first wait.
    Coroutine Start(Component* owner, Routine routine);
    // Starts a stopped routine again from where it waited.
    Coroutine Restart(Component* owner, const Coroutine& kept);
    void Stop(const Coroutine& c);
    void StopAll(const Component* owner);
    // Resumes every routine whose wait is over.
    void Step(double scaledTime, double realTime, int frame);
    size_t runningCount() const;
    // Makes the calling thread the one routines resume on: a world built on a helper thread
    // is handed to the frame loop's thread before its first frame.
    void AdoptThisThread() { thread_ = std::this_thread::get_id(); }
    ~RoutineScheduler();

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    std::vector<std::shared_ptr<RoutineState>> running_;
    std::thread::id thread_ = std::this_thread::get_id();  // the main thread: routines resume only there
    uint64_t nextId_ = 1;
};

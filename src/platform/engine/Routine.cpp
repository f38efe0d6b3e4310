/*
 * Runs coroutines as tasks spread over frames. Each co_await that suspends stores a wait in the
 * coroutine's promise through SetWait and gives control back to whoever resumed it; Step later
 * checks the waits and Resume continues those that are due. Start moves the coroutine frame into a
 * shared RoutineState, held by the running list and by Coroutine handles, and the last holder to
 * let go destroys it.
 */
#include "platform/engine/Routine.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"

namespace {
// Waits end on the first frame whose time has reached the deadline; the small slack keeps
// sixty steps of 1/60 s from missing a one-second wait by a rounding error.
constexpr double kSlack = 1e-7;
}  // namespace

// Rethrowing lets the handler log the message by type. Because it returns normally, the coroutine
// goes on to its final suspend and the exception never reaches Resume.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("routine failed: ") + e.what());
    } catch (...) {
        Debug::LogError("routine failed");
    }
    finished = true;
}

// The frame already held is destroyed before the new one is taken, and the source is emptied so
// that one owner remains.
Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

namespace {
// Recording the current frame makes even a wait of zero seconds last until a later frame.
void SetWait(Routine::Handle h, RoutineWait::Kind kind, double until, std::function<bool()> ready = {}) {
    h.promise().wait = {kind, until, std::move(ready), Time::clock().frameCount()};
}
}  // namespace

void Coroutine::await_suspend(Routine::Handle h) const {
    auto s = state_;
    // The lambda holds its own share of the state, so the state outlives a dropped handle. A Stop
    // ends this wait just as finishing does.
    SetWait(h, RoutineWait::Kind::Until, 0, [s] { return s->finished() || !s->running; });
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::ScaledUntil, Time::clock().time() + seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::RealUntil, Time::clock().realtimeSinceStartup() + seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const { SetWait(h, RoutineWait::Kind::NextFrame, 0); }

void WaitUntil::await_suspend(Routine::Handle h) const { SetWait(h, RoutineWait::Kind::Until, 0, condition); }

void AsyncAwaiter::await_suspend(Routine::Handle h) const {
    // Only the address is kept, so the operation must outlive the wait.
    const AsyncOperation* p = &op;
    SetWait(h, RoutineWait::Kind::Until, 0, [p] { return p->isDone(); });
}

Coroutine RoutineScheduler::Start(Component* owner, Routine routine) {
    auto s = std::make_shared<RoutineState>();
    s->handle = routine.release();
    s->owner = owner;
    s->id = nextId_++;
    if (!s->handle) return Coroutine(s);
    s->running = true;
    // Listed before the first resume, because a routine that ends without waiting is taken off the
    // list inside Resume.
    running_.push_back(s);
    Resume(s);
    return Coroutine(s);
}

Coroutine RoutineScheduler::Restart(Component* owner, const Coroutine& kept) {
    const auto& s = kept.state();
    if (!s || s->finished()) return kept;
    // Adding a running routine again would put it in the list twice.
    if (s->running) return kept;
    s->owner = owner;
    s->running = true;
    running_.push_back(s);
    // A restarted routine goes on from its wait; an expired timer wait fires this frame.
    return kept;
}

void RoutineScheduler::Stop(const Coroutine& c) {
    // A copy: it keeps the state alive while the list lets go of it.
    auto s = c.state();  // NOLINT(performance-unnecessary-copy-initialization)
    if (!s) return;
    s->running = false;
    std::erase(running_, s);
}

void RoutineScheduler::StopAll(const Component* owner) {
    // The flags are cleared as well as the list, because a Step in progress walks its own copy and
    // skips by flag.
    for (auto& s : running_)
        if (s->owner == owner) s->running = false;
    std::erase_if(running_, [owner](const std::shared_ptr<RoutineState>& s) { return s->owner == owner; });
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    assert(std::this_thread::get_id() == thread_ && "a routine resumes on the main thread");
    assert(s->running && s->handle && !s->handle.done());
    auto& p = s->handle.promise();
    // Cleared before resuming, since the next co_await writes its wait into this same promise.
    p.wait = {};
    s->handle.resume();
    if (p.finished) {
        s->running = false;
        std::erase(running_, s);
    }
}

void RoutineScheduler::Step(double scaledTime, double realTime, int frame) {
    // Resumed routines may start or stop others and so change the list. The copy keeps the
    // iteration valid and its states alive; routines started meanwhile are first considered in the
    // next Step.
    auto snapshot = running_;
    for (auto& s : snapshot) {
        if (!s->running || s->finished()) continue;
        auto& w = s->handle.promise().wait;
        if (w.frame >= frame) continue;
        bool due = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame: due = true; break;
            case RoutineWait::Kind::ScaledUntil: due = scaledTime + kSlack >= w.until; break;
            case RoutineWait::Kind::RealUntil: due = realTime + kSlack >= w.until; break;
            case RoutineWait::Kind::Until: due = !w.ready || w.ready(); break;
        }
        if (due) Resume(s);
    }
}

size_t RoutineScheduler::runningCount() const { return running_.size(); }

// Handles that outlive the scheduler then report their routines as not running.
RoutineScheduler::~RoutineScheduler() {
    for (auto& s : running_) s->running = false;
}

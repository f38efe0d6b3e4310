#pragma once
// Work that finishes on a later frame (a web request, a background package load).
// Routines await it with `co_await *op`; completion is always observed on the main thread.
#include <atomic>
#include <memory>

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    float progress() const { return isDone() ? 1.0f : progress_.load(std::memory_order_relaxed); }

protected:
    // Called on the main thread once the result is in place.
    void MarkDone() { done_.store(true, std::memory_order_release); }
    std::atomic<float> progress_{0.0f};

private:
    std::atomic<bool> done_{false};
};

#pragma once
// What the console and tests read back (log lines, sounds, animator triggers): the latest
// `capacity` entries since the last read, and how many fell out before them, so a session
// nobody reads keeps a fixed amount however long it runs. Off, it keeps nothing at all.
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

template <class T>
class BoundedRecord {
public:
    explicit BoundedRecord(size_t capacity, bool on = true) : capacity_(capacity), on_(on) {}

    bool on() const { return on_; }
    void SetOn(bool on) {
        on_ = on;
        if (!on) Clear();
    }
    void Push(T item) {
        if (!on_) return;
        if (items_.size() >= capacity_) {
            if (items_.empty()) {
                ++dropped_;
                return;
            }
            items_.pop_front();
            ++dropped_;
        }
        items_.push_back(std::move(item));
    }
    // The entries since the last take, oldest first; `dropped` (when given) gets how many
    // fell out before them.
    std::vector<T> Take(size_t* dropped = nullptr) {
        std::vector<T> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
        if (dropped) *dropped = dropped_;
        Clear();
        return out;
    }
    const std::deque<T>& items() const { return items_; }
    size_t dropped() const { return dropped_; }

private:
    void Clear() {
        items_.clear();
        items_.shrink_to_fit();
        dropped_ = 0;
    }
    std::deque<T> items_;
    size_t capacity_;
    size_t dropped_ = 0;
    bool on_ = true;
};

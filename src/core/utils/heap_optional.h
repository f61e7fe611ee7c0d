#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace quillane {

// std::optional's value semantics with the value on the heap: a pointer's size where it is
// absent. For a large part of a record that most records lack, such as a job's tags: a queue
// holds thousands of jobs, and each byte of a job is moved and paged in as the queue loads.
// A copy copies the value; nothing is shared between copies.
template <typename T> class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(T value) : _value(std::make_unique<T>(std::move(value))) {}
    HeapOptional(std::optional<T> value) {
        if (value)
            _value = std::make_unique<T>(std::move(*value));
    }
    HeapOptional(const HeapOptional& other) {
        if (other._value)
            _value = std::make_unique<T>(*other._value);
    }
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other)
            _value = other._value ? std::make_unique<T>(*other._value) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;

    bool has_value() const { return _value != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *_value; }
    const T& operator*() const { return *_value; }
    T* operator->() { return _value.get(); }
    const T* operator->() const { return _value.get(); }

    operator std::optional<T>() const { return _value ? std::optional<T>(*_value) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

private:
    std::unique_ptr<T> _value;
};

} // namespace quillane

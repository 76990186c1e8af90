// Gives a process-wide value another for the length of a scope, and its own back however the scope is left, an
// exception too: a pipe session goes on after a failed request with the state it had before it.
#pragma once

#include <utility>

namespace Corvane {

template <typename T>
class ScopedValue {
public:
    ScopedValue(T &target, T value) : _target(target), _saved(std::exchange(target, std::move(value))) {}
    ~ScopedValue() { _target = std::move(_saved); }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &_target;
    T _saved;
};

} // namespace Corvane

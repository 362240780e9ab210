#pragma once

#include <memory>
#include <utility>

namespace plat {

namespace detail {

struct Disposable {
    virtual ~Disposable() = default;
};

template <class T> struct DisposableValue final : Disposable {
    explicit DisposableValue(T v)
        : value(std::move(v)) { }
    T value;
};

void DisposeLater(std::unique_ptr<Disposable> value);

} // namespace detail

// Frees the value on a thread of its own, after what was handed over before it: a hundred
// thousand rows take longer to free than the GUI thread may spend. Whatever its destruction
// touches must be its own by then (no other thread reads or frees it meanwhile).
template <class T> void DisposeLater(T value) {
    detail::DisposeLater(std::make_unique<detail::DisposableValue<T>>(std::move(value)));
}

// Returns once everything handed over before the call is freed.
void WaitDisposed();

} // namespace plat

#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <utility>

// C callbacks carry their state as a gpointer: these hand a C++ value over and take it back,
// so that every such value has exactly one owner at any time.
namespace tessavin {

// Moves `value` to the heap for a C callback's user data.
template <typename T>
gpointer box(T value) {
    return new T(std::move(value));
}

// The boxed value, for a callback that runs many times; the box stays where it is.
template <typename T>
T& boxed(gpointer data) {
    return *static_cast<T*>(data);
}

// Takes the boxed value back, for the one callback that ends its life.
template <typename T>
std::unique_ptr<T> unbox(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

// A GDestroyNotify for a box of T.
template <typename T>
void destroy_box(gpointer data) {
    delete static_cast<T*>(data);
}

// Deletes `value` once the main loop is idle: for an object still inside one of its signals.
template <typename T>
void destroy_when_idle(std::unique_ptr<T> value) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            destroy_box<T>(data);
            return G_SOURCE_REMOVE;
        },
        value.release(), nullptr);
}

// The bytes of `text` as GBytes, without a copy: the GBytes owns the string.
inline GBytes* bytes_of(std::string text) {
    auto* owned = new std::string(std::move(text));
    return g_bytes_new_with_free_func(owned->data(), owned->size(), destroy_box<std::string>,
                                      owned);
}

}  // namespace tessavin

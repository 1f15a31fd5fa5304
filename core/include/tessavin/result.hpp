#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessavin {

// Why something failed: the reason that fills a command's message, and the system's error
// number when the system refused (0 otherwise).
struct Failure {
    std::string reason;
    int os_error = 0;
};

// A value, or why there is none. A failure that tells more than its reason (where in a file
// the bytes stop being text) is a type of its own, derived from Failure when it has a reason,
// so that it passes on as a plain Failure where only the reason matters.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    const E& failure() const& { return std::get<1>(state_); }
    E&& failure() && { return std::get<1>(std::move(state_)); }

    // The value, or the failure that `change` makes of this one (a message around a reason).
    template <typename Change>
    auto map_failure(Change&& change) && -> Result<T, std::invoke_result_t<Change, E&&>> {
        if (ok()) return std::move(*this).value();
        return std::forward<Change>(change)(std::move(*this).failure());
    }

  private:
    std::variant<T, E> state_;
};

// Success with nothing to tell (`return {};`), or why not.
template <typename E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    void value() const {}

    const E& failure() const& { return *failure_; }
    E&& failure() && { return *std::move(failure_); }

    template <typename Change>
    auto map_failure(Change&& change) && -> Result<void, std::invoke_result_t<Change, E&&>> {
        if (ok()) return {};
        return std::forward<Change>(change)(std::move(*this).failure());
    }

  private:
    std::optional<E> failure_;
};

}  // namespace tessavin

// The value of a Result, or else returns its failure from the calling function (which
// answers a Result whose failure type takes it):
//     auto place = TRY(open_place(system, path));
// A statement expression (GCC, Clang): the one way to both return and give a value.
#define TRY(expression)                                       \
    __extension__({                                           \
        auto&& tessavin_try_result_ = (expression);           \
        if (!tessavin_try_result_.ok()) {                     \
            return std::move(tessavin_try_result_).failure(); \
        }                                                     \
        std::move(tessavin_try_result_).value();              \
    })

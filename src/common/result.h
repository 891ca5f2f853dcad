#pragma once
// Errors are values: a top-level message (what failed, with its path) and an
// optional cause (OS error, JSON reader message, decoder error). Showing or
// logging an error prints the message only.
#include <string>
#include <utility>
#include <variant>

namespace tessivo {

struct Error {
    std::string message;
    std::string cause;  // empty when there is none

    static Error make(std::string message, std::string cause = {}) {
        return Error{std::move(message), std::move(cause)};
    }
    // "message (cause)" for diagnostics; user-facing text uses `message` alone.
    std::string detailed() const { return cause.empty() ? message : message + " (" + cause + ")"; }
    bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const Error& error() const { return std::get<1>(v_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool ok_ = true;
};

using Status = Result<void>;

}  // namespace tessivo

// Failures as values: a status with a reason, and a result that carries a value or a reason.
#pragma once
#include <optional>
#include <string>
#include <utility>

namespace aranea::core {

// The reason travels with the flag: an ok Status carries a default-constructed why_, so why() says
// something useful only after is_ok() returned false.
class [[nodiscard]] Status {
public:
    static Status ok() { return Status(); }
    static Status fail(std::string why) { Status s; s.ok_ = false; s.why_ = std::move(why); return s; }
    bool is_ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& why() const { return why_; }
private:
    bool ok_ = true;
    std::string why_;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // Takes over only the reason and never sets value_, so a Result built even from an ok Status
    // reads as failed.
    Result(Status failure) : why_(failure.why()) {}
    static Result fail(std::string why) { return Result(Status::fail(std::move(why))); }
    bool is_ok() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    // Dereferences the optional without a check, as the operators below do. On a failed Result
    // that is undefined behaviour, so test is_ok() first or use value_or().
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T value_or(T other) const { return value_ ? *value_ : std::move(other); }
    const std::string& why() const { return why_; }
private:
    std::optional<T> value_;
    std::string why_;
};

}  // namespace aranea::core

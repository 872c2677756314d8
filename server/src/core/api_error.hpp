#pragma once
// The one error every handler reports: an HTTP status, a stable code the
// client can branch on and a message for people. Nothing else (no SQL text,
// no exception text from a library) ever reaches a client.

#include <stdexcept>
#include <string>

namespace fw::server {

struct ApiError : std::runtime_error {
    int status;
    std::string code;
    ApiError(int status_, std::string code_, const std::string& message)
        : std::runtime_error(message), status(status_), code(std::move(code_)) {}
};

inline ApiError bad_request(const std::string& message) {
    return ApiError(400, "bad_request", message);
}
inline ApiError unauthorized(const std::string& message) {
    return ApiError(401, "unauthorized", message);
}
inline ApiError forbidden(const std::string& message) {
    return ApiError(403, "forbidden", message);
}
inline ApiError not_found(const std::string& message) {
    return ApiError(404, "not_found", message);
}
inline ApiError conflict(const std::string& code, const std::string& message) {
    return ApiError(409, code, message);
}

}  // namespace fw::server

// How the body of every function the library exports runs: the C functions
// of the providers and the data-service layer, and the JNI methods.
//
// Only memory exhaustion is thrown inside the library; a C++ exception must
// never unwind through a C or JVM frame, so c_entry turns it into the
// function's failure value.
//
//   int orvadm_get_transport_state(int, const char *name, orvadm_state_t **state) {
//       return orv::c_entry(0, [&] {
//           if (!valid(name)) return 0;
//           return orv::make_state(state, ORVADM_STATE_UP, "up");
//       });
//   }
#pragma once

#include <utility>

namespace orv {

// Runs body; an exception runs on_failure (a JNI method says that it failed)
// and becomes fail_value, converted to the body's result type, so 0, -1 and
// nullptr all serve.
template <typename Fail, typename Body, typename OnFailure>
auto c_entry(Fail fail_value, Body &&body, OnFailure &&on_failure) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return body();
    } catch (...) {
        on_failure();
        return static_cast<Result>(fail_value);
    }
}

// As above, with nothing to say on failure.
template <typename Fail, typename Body>
auto c_entry(Fail fail_value, Body &&body) noexcept -> decltype(body()) {
    return c_entry(fail_value, std::forward<Body>(body), [] {});
}

}  // namespace orv

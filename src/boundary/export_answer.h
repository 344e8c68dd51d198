// The one place where the exports make sure that nothing thrown crosses the
// boundary into the host.
//
// Every subsystem catches the errors it knows of and turns them into its
// answer (the validator answers true, the fingerprints give codes). What could
// still escape (a std::bad_alloc from a layer that forgot, an exception added
// later) must not unwind into a host that may not even be C++: each export
// runs its body through CatchAllAs with the answer its entry in refcheck.h
// gives for a failure.
//
//     return boundary::CatchAllAs(true, [&] { return Validate(text); });
#pragma once

#include <utility>

namespace boundary {

// What `body()` returns, or `onError` when it throws anything at all.
template <typename Result, typename Body>
Result CatchAllAs(Result onError, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return onError;
  }
}

// The same for an export without a result: anything thrown is dropped.
template <typename Body>
void CatchAll(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace boundary

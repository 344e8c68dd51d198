// What one top-level validation carries through every layer it calls, and
// through the validations of a rundll32 line's arguments that it starts: the
// answers it has had from the platform, so that no question is asked twice
// (query_memo.h), and the bounds on nesting (validation_options.h). Made
// afresh by each call of ValidateReference(text, options) and gone when it
// returns.
#pragma once

#include "pathcheck/query_memo.h"
#include "pathcheck/validation_options.h"

namespace pathcheck {

struct ValidationCall {
  QueryMemo queries;
  Rundll32Nesting nesting;
};

}  // namespace pathcheck

#pragma once
// The send time of a push request: the invariant full date-and-time text of an instant in UTC,
// "Thursday, 24 December 2026 12:00:00", the same in every edition so the service can read it.
#include <optional>
#include <string>

#include "platform/engine/Time.h"

namespace SendAfter {

std::string Format(UtcTime utc);
// The instant, or nothing when the text is not exactly that form (the weekday must match).
std::optional<UtcTime> Parse(const std::string& text);

}  // namespace SendAfter

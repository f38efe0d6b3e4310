#pragma once
// The date texts that day-dependent keys are built from. Callers pass the clock's reading
// (Time::UtcNow() or Time::LocalNow()), so tests can pin any instant.
#include <string>

#include "platform/engine/Time.h"

namespace DateTexts {
// The date of (utcNow - 7 h) as "MM/dd/yyyy": the daily challenge rolls over at 07:00 UTC.
std::string DayString(UtcTime utcNow);
// The date of a local wall-clock reading as "dd/MM/yyyy".
std::string LocalDateText(UtcTime localNow);
}  // namespace DateTexts

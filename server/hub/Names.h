#pragma once
// Display names as the hub keeps them: at most 24 characters, no control characters.
#include <string>

namespace services::hub {

constexpr size_t kMaxNameCharacters = 24;

// The name cut and cleaned; an empty result becomes "Player" and the id's first 6 characters
// (still empty when there is no id yet). The text is UTF-8; a broken sequence is dropped.
std::string CleanName(const std::string& name, const std::string& playerId);

}  // namespace services::hub

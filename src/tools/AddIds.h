#pragma once
// Renumbers a database's ids from startId, when its scene starts.
#include <string>

#include "platform/engine/Object.h"

class AddIds : public Component {
public:
    std::string databaseName;  // under "Databases/"; also the output's edition code
    int startId = 0;

    void Start() override;
    void AddIdsToJson(const std::string& lang);
    // "1".."15" as the rung, anything else 0.
    static int GetDifficulty(const std::string& diffStr);
};

#pragma once
// Fills every question's percent from its rung's band, for each listed database, when its
// scene starts.
#include <memory>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"

class AddPercents : public Component {
public:
    std::vector<std::shared_ptr<TextAsset>> databases;

    void Start() override;
};

#pragma once
// Drops the TR edition's questions about a played sound, when its scene starts.
#include "platform/engine/Object.h"
#include "platform/questdb/Quest.h"

class QuestionsFixer : public Component {
public:
    QuestJson questions;  // the output

    void Start() override;
};

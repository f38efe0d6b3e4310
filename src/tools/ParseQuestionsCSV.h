#pragma once
// Imports questions from the block text format into "/databasePL.json" when its scene starts.
#include <string>

#include "platform/engine/Object.h"
#include "platform/questdb/Quest.h"

class ParseQuestionsCSV : public Component {
public:
    std::string initialFileName;  // under "Databases/Temp/"
    int startId = 0;              // the next id to give
    QuestJson questions;          // the output being built

    void Start() override;
};

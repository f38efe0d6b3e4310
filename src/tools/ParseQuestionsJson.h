#pragma once
// Merges a batch with three coarse difficulties (or a feature list of six) into an existing
// database, spreading it over the 15 rungs, when its scene starts.
#include <array>
#include <string>

#include "platform/engine/Object.h"
#include "platform/questdb/Quest.h"

class ParseQuestionsJson : public Component {
public:
    std::string oldQuestionsDatabaseName;  // under "Databases/"; may be empty
    std::string newQuestionsDatabaseName;  // under "Databases/"
    int newId = 0;
    std::string fileNameToSave;
    QuestJson questions;
    // How many questions this run placed on each rung, for inspection.
    int noQuest1 = 0, noQuest2 = 0, noQuest3 = 0, noQuest4 = 0, noQuest5 = 0, noQuest6 = 0, noQuest7 = 0, noQuest8 = 0,
        noQuest9 = 0, noQuest10 = 0, noQuest11 = 0, noQuest12 = 0, noQuest13 = 0, noQuest14 = 0, noQuest15 = 0;

    void Start() override;
    void JsonParse();
    void GeoJsonerParse();

private:
    bool ReadOld(QuestJson& old, bool& present);
    void Finish(QuestJson merged, const std::array<int, 15>& placed);
};

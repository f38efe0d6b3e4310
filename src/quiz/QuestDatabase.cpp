#include "quiz/QuestDatabase.h"

QuestDatabaseResult QuestDatabase::Parse(std::string_view) {
    QuestDatabaseResult r;
    r.error = "not implemented";
    return r;
}

std::string QuestDatabase::CheckQuest(const Quest&) { return {}; }

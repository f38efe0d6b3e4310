/*
 * Reads one question database when the scene starts, renumbers its questions from startId and
 * saves the result in the data folder; a failed read ends the run before anything is written.
 */
#include "tools/AddIds.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(AddIds) {
    t.Field("databaseName", &AddIds::databaseName);
    t.Field("startId", &AddIds::startId);
    t.Op("AddIdsToJson", &AddIds::AddIdsToJson);
    t.StaticOp("GetDifficulty", &AddIds::GetDifficulty);
}

void AddIds::Start() { AddIdsToJson(databaseName); }

void AddIds::AddIdsToJson(const std::string& lang) {
    std::string text;
    const std::string name = "Databases/" + databaseName;
    if (!ToolOutput::ReadResource(name, text)) return;
    QuestJson db;
    if (auto r = QuestionTools::ReadDatabase(text, name, db); !r.ok) {
        Debug::LogError(r.error + "; nothing written");
        return;
    }
    QuestionTools::Renumber(db, startId);
    Debug::Log(lang + " questions count now:" + std::to_string(db.questions.size()));
    ToolOutput::SaveDatabase(db, ToolOutput::InDataFolder("/database" + lang + ".json"), Debug::Log, Debug::LogWarning);
}

// The text must match a plain decimal exactly, so "7" gives 7, while "07", " 7" and "16" all give
// 0.
int AddIds::GetDifficulty(const std::string& diffStr) {
    for (int level = 1; level <= 15; ++level)
        if (diffStr == std::to_string(level)) return level;
    return 0;
}

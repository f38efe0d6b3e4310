/*
 * Reads one block-format text, turns it into questions with shuffled answers and saves them as a
 * database, stopping before the import if the text is not valid UTF-8.
 */
#include "tools/ParseQuestionsCSV.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(ParseQuestionsCSV) {
    t.Field("initialFileName", &ParseQuestionsCSV::initialFileName);
    t.Field("startId", &ParseQuestionsCSV::startId);
    t.Field("questions", &ParseQuestionsCSV::questions);
}

void ParseQuestionsCSV::Start() {
    std::string text, error;
    const std::string name = "Databases/Temp/" + initialFileName;
    if (!ToolOutput::ReadResource(name, text)) return;
    if (!QuestionTools::CheckUtf8(QuestionTools::WithoutBom(text), name, error)) {
        Debug::LogError(error + "; nothing written");
        return;
    }
    // startId is passed by reference and ends one past the last id given: from 100, three kept
    // blocks get 100 to 102 and leave 103.
    QuestionTools::BlockImport imported = QuestionTools::ImportBlocks(text, startId, Chance::game());
    for (const std::string& w : imported.warnings) Debug::LogWarning(name + ": " + w);
    // Added after whatever the field already holds.
    for (Quest& q : imported.questions.questions) questions.questions.push_back(std::move(q));
    ToolOutput::SaveDatabase(questions, ToolOutput::InDataFolder("/databasePL.json"), Debug::Log, Debug::LogWarning);
}

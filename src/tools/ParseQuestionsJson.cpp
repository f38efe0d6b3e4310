/*
 * Merges a new batch into an optional old database and saves the result under fileNameToSave.
 * JsonParse and GeoJsonerParse follow the same path and differ only in the batch format and the
 * merge they call: ReadOld first, then the batch, then the merge, then Finish. A failed read
 * returns before Finish, so the fields and the output file are left alone.
 */
#include "tools/ParseQuestionsJson.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(ParseQuestionsJson) {
    t.Field("oldQuestionsDatabaseName", &ParseQuestionsJson::oldQuestionsDatabaseName);
    t.Field("newQuestionsDatabaseName", &ParseQuestionsJson::newQuestionsDatabaseName);
    t.Field("newId", &ParseQuestionsJson::newId);
    t.Field("fileNameToSave", &ParseQuestionsJson::fileNameToSave);
    t.Field("questions", &ParseQuestionsJson::questions);
    t.Field("noQuest1", &ParseQuestionsJson::noQuest1);
    t.Field("noQuest2", &ParseQuestionsJson::noQuest2);
    t.Field("noQuest3", &ParseQuestionsJson::noQuest3);
    t.Field("noQuest4", &ParseQuestionsJson::noQuest4);
    t.Field("noQuest5", &ParseQuestionsJson::noQuest5);
    t.Field("noQuest6", &ParseQuestionsJson::noQuest6);
    t.Field("noQuest7", &ParseQuestionsJson::noQuest7);
    t.Field("noQuest8", &ParseQuestionsJson::noQuest8);
    t.Field("noQuest9", &ParseQuestionsJson::noQuest9);
    t.Field("noQuest10", &ParseQuestionsJson::noQuest10);
    t.Field("noQuest11", &ParseQuestionsJson::noQuest11);
    t.Field("noQuest12", &ParseQuestionsJson::noQuest12);
    t.Field("noQuest13", &ParseQuestionsJson::noQuest13);
    t.Field("noQuest14", &ParseQuestionsJson::noQuest14);
    t.Field("noQuest15", &ParseQuestionsJson::noQuest15);
    t.Op("JsonParse", &ParseQuestionsJson::JsonParse);
    t.Op("GeoJsonerParse", &ParseQuestionsJson::GeoJsonerParse);
}

// Only the plain batch runs at start; the feature list merge is offered as an op.
void ParseQuestionsJson::Start() { JsonParse(); }

// The return value says whether to go on, and present says whether there is an old database. An
// empty name is no failure: it returns true with present false, and the merge then gets a null
// pointer.
bool ParseQuestionsJson::ReadOld(QuestJson& old, bool& present) {
    present = !oldQuestionsDatabaseName.empty();
    if (!present) return true;
    std::string text;
    const std::string name = "Databases/" + oldQuestionsDatabaseName;
    if (!ToolOutput::ReadResource(name, text)) return false;
    auto r = QuestionTools::ReadDatabase(text, name, old);
    if (!r.ok) Debug::LogError(r.error + "; nothing written");
    return r.ok;
}

void ParseQuestionsJson::JsonParse() {
    QuestJson old, batch;
    bool hasOld = false;
    if (!ReadOld(old, hasOld)) return;
    std::string text;
    const std::string name = "Databases/" + newQuestionsDatabaseName;
    if (!ToolOutput::ReadResource(name, text)) return;
    if (auto r = QuestionTools::ReadDatabase(text, name, batch); !r.ok) {
        Debug::LogError(r.error + "; nothing written");
        return;
    }
    // newId is passed by reference. With an old database it restarts at that database's size;
    // without one it counts on from the field's value, so a second run continues the ids.
    auto merged = QuestionTools::MergeBatch(hasOld ? &old : nullptr, batch, newId, Chance::game());
    Finish(std::move(merged.questions), merged.placed);
}

void ParseQuestionsJson::GeoJsonerParse() {
    QuestJson old;
    GeoJsoner batch;
    bool hasOld = false;
    if (!ReadOld(old, hasOld)) return;
    std::string text;
    const std::string name = "Databases/" + newQuestionsDatabaseName;
    if (!ToolOutput::ReadResource(name, text)) return;
    if (auto r = QuestionTools::ReadFeatures(text, name, batch); !r.ok) {
        Debug::LogError(r.error + "; nothing written");
        return;
    }
    // Same id rule as in JsonParse, but the feature merge spreads six difficulties instead of
    // three.
    auto merged = QuestionTools::MergeFeatures(hasOld ? &old : nullptr, batch, newId, Chance::game());
    Finish(std::move(merged.questions), merged.placed);
}

void ParseQuestionsJson::Finish(QuestJson merged, const std::array<int, 15>& placed) {
    int* counts[] = {&noQuest1, &noQuest2,  &noQuest3,  &noQuest4,  &noQuest5,  &noQuest6,  &noQuest7, &noQuest8,
                     &noQuest9, &noQuest10, &noQuest11, &noQuest12, &noQuest13, &noQuest14, &noQuest15};
    // counts must list the fields in rung order, since placed[0] belongs to rung 1. The numbers
    // are added, so running a second merge on the same component accumulates them, while questions
    // is replaced. Questions from the old database are not counted.
    for (size_t k = 0; k < placed.size(); ++k) *counts[k] += placed[k];
    questions = std::move(merged);
    ToolOutput::SaveDatabase(questions, ToolOutput::InDataFolder("/" + fileNameToSave + ".json"), Debug::Log,
                             Debug::LogWarning);
}

/*
 * Repairs one question database when the component starts: the resource text is parsed, the sound
 * questions are dropped, and the rest is written to the data folder under a new path.
 */
#include "tools/QuestionsFixer.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(QuestionsFixer) { t.Field("questions", &QuestionsFixer::questions); }

void QuestionsFixer::Start() {
    std::string text;
    const std::string name = "Databases/databaseTR";
    if (!ToolOutput::ReadResource(name, text)) return;
    QuestJson db;
    if (auto r = QuestionTools::ReadDatabase(text, name, db); !r.ok) {
        Debug::LogError(r.error + "; nothing written");
        return;
    }
    const int removed = QuestionTools::DropAudioQuestions(db);
    Debug::Log("removed questions: " + std::to_string(removed));
    // db must not be read after the move, so the save below takes the field.
    questions = std::move(db);
    ToolOutput::SaveDatabase(questions, ToolOutput::InDataFolder("/databaseTR.json"), Debug::Log, Debug::LogWarning);
}

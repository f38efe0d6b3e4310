/*
 * Saves a converter's result with a report on it, and loads the text that a component converts.
 * The check after saving runs on the same text that was written, not on the struct, so its
 * warnings describe the file's content.
 */
#include "tools/ToolOutput.h"

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Files.h"
#include "platform/engine/Resources.h"
#include "tools/QuestionConverters.h"

namespace ToolOutput {

bool SaveDatabase(const QuestJson& db, const std::string& path, const Say& say, const Say& warn) {
    const std::string text = QuestionTools::WriteDatabase(db);
    std::string error;
    if (!Files::WriteAtomically(path, text, error)) {
        warn(error);
        return false;
    }
    say("AssetPath:" + path);
    // Problems found from here on are only warned about: the file is already in place, so the
    // answer stays true.
    QuestionTools::Check check = QuestionTools::CheckDatabase(text, path);
    if (!check.parsed) warn(check.error);
    for (const std::string& problem : check.dropped) warn(problem);
    if (!check.percents.empty())
        warn(std::to_string(check.percents.size()) + " questions have a percent outside their rung's band");
    return true;
}

// Nothing is put between the two parts, so name brings its own leading slash.
std::string InDataFolder(const std::string& name) { return Application::persistentDataPath() + name; }

bool ReadResource(const std::string& path, std::string& text) {
    auto asset = Resources::LoadText(path);
    if (!asset) {
        Debug::LogError("Text resource " + path + " is missing; nothing written");
        return false;
    }
    text = asset->text;
    return true;
}

}  // namespace ToolOutput

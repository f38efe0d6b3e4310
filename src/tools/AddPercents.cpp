/*
 * Takes the listed databases one by one, fills in their percents and saves each in the data folder
 * under its asset's name. A missing or unreadable one is logged and skipped, so the rest are still
 * done.
 */
#include "tools/AddPercents.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(AddPercents) { t.Field("databases", &AddPercents::databases); }

void AddPercents::Start() {
    for (const auto& asset : databases) {
        if (!asset) {
            Debug::LogError("A database of the list is missing; skipped");
            continue;
        }
        QuestJson db;
        if (auto r = QuestionTools::ReadDatabase(asset->text, asset->name, db); !r.ok) {
            Debug::LogError(r.error + "; nothing written");
            continue;
        }
        QuestionTools::AddPercents(db, Chance::game());
        ToolOutput::SaveDatabase(db, ToolOutput::InDataFolder("/" + asset->name), Debug::Log, Debug::LogWarning);
    }
}

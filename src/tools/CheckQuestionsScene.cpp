/*
 * Steps through a loaded question database one question at a time and collects those chosen to
 * keep. Loading fills both lists, sets the position and shows the first question; AddQuest and
 * NextQuest then move on by one through GoNext, and passing the last question saves the kept list.
 * The position questionNo is shared by all of them and may stand past the end, so OnQuestion is
 * asked before the list is indexed.
 */
#include "tools/CheckQuestionsScene.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/UI.h"
#include "tools/QuestionConverters.h"
#include "tools/ToolOutput.h"

VANTARO_COMPONENT(CheckQuestionsScene) {
    t.Field("noText", &CheckQuestionsScene::noText);
    t.Field("questText", &CheckQuestionsScene::questText);
    t.Field("answer1Text", &CheckQuestionsScene::answer1Text);
    t.Field("answer2Text", &CheckQuestionsScene::answer2Text);
    t.Field("answer3Text", &CheckQuestionsScene::answer3Text);
    t.Field("answer4Text", &CheckQuestionsScene::answer4Text);
    t.Field("rightAnwerText", &CheckQuestionsScene::rightAnwerText);
    t.Field("diffText", &CheckQuestionsScene::diffText);
    t.Field("diffsTexts", &CheckQuestionsScene::diffsTexts);
    t.Field("databaseName", &CheckQuestionsScene::databaseName);
    t.Field("baseToAddName", &CheckQuestionsScene::baseToAddName);
    t.Field("startQuestNo", &CheckQuestionsScene::startQuestNo);
    t.Field("saveToName", &CheckQuestionsScene::saveToName);
    t.Field("loadedQuestions", &CheckQuestionsScene::loadedQuestions);
    t.Field("questionsToSave", &CheckQuestionsScene::questionsToSave);
    t.Field("questionToShow", &CheckQuestionsScene::questionToShow);
    t.Field("questionNo", &CheckQuestionsScene::questionNo);
    t.Op("ShowQuestion", &CheckQuestionsScene::ShowQuestion);
    t.Op("AddQuest", &CheckQuestionsScene::AddQuest);
    t.Op("NextQuest", &CheckQuestionsScene::NextQuest);
    t.Op("SaveNewDataBase", &CheckQuestionsScene::SaveNewDataBase);
}

namespace {
void Set(Text* text, const std::string& value) {
    if (text) text->text = value;
}

// A database resource, or an empty one (and a logged error) when it is missing or unreadable.
QuestJson ReadDatabaseResource(const std::string& name) {
    QuestJson db;
    std::string text;
    if (!ToolOutput::ReadResource("Databases/" + name, text)) return db;
    if (auto r = QuestionTools::ReadDatabase(text, "Databases/" + name, db); !r.ok) {
        Debug::LogError(r.error);
        // Whatever a failed read may have left in the object is dropped, so the caller gets a
        // database that is really empty.
        db.questions.clear();
    }
    return db;
}
}  // namespace

void CheckQuestionsScene::Start() { LoadQuestions(); }

void CheckQuestionsScene::LoadQuestions() {
    questionNo = 0;
    // Without a base the kept questions start an empty database.
    if (!baseToAddName.empty()) {
        questionsToSave = ReadDatabaseResource(baseToAddName);
        // The start number counts only when a base is continued; a negative one is raised to 0.
        // Without a base the review begins at question 0.
        questionNo = std::max(startQuestNo, 0);
    }
    loadedQuestions = ReadDatabaseResource(databaseName);
    ShowSummary();
    if (OnQuestion()) {
        ShowQuestion();
    } else {
        // Nothing left to review from here: the kept questions are written at once.
        ShowQuestion();
        Debug::Log("That's all!!!");
        SaveNewDataBase();
    }
}

bool CheckQuestionsScene::OnQuestion() const {
    // The sign is tested before the cast, which would turn a negative number into a huge one. With
    // 3 questions, positions 0 to 2 are on a question and 3 is the end; an empty database is at
    // its end from the start.
    return questionNo >= 0 && static_cast<size_t>(questionNo) < loadedQuestions.questions.size();
}

void CheckQuestionsScene::ShowQuestion() {
    const std::string count = std::to_string(loadedQuestions.questions.size());
    if (!OnQuestion()) {
        // Past the end there is no question to show; the texts say so rather than keep the last.
        questionToShow = Quest{};
        for (Text* t : {questText, answer1Text, answer2Text, answer3Text, answer4Text, rightAnwerText, diffText})
            Set(t, "");
        Set(noText, count + "/" + count);
        return;
    }
    // This is a copy, and it is what AddQuest keeps, not the entry in the loaded list.
    questionToShow = loadedQuestions.questions[static_cast<size_t>(questionNo)];
    Set(questText, questionToShow.Question);
    Set(answer1Text, "A:" + questionToShow.Answer1);
    Set(answer2Text, "B:" + questionToShow.Answer2);
    Set(answer3Text, "C:" + questionToShow.Answer3);
    Set(answer4Text, "D:" + questionToShow.Answer4);
    Set(rightAnwerText, "Right: " + std::to_string(questionToShow.correctAnswer));
    Set(diffText, "Diff:" + std::to_string(questionToShow.difficulty));
    // The number shown is the zero-based position: the first of 40 questions reads "0/40" and the
    // last "39/40", so "40/40" appears only past the end.
    Set(noText, std::to_string(questionNo) + "/" + count);
}

void CheckQuestionsScene::ShowSummary() {
    std::string summary;
    for (int d = 1; d <= 15; ++d) {
        int n = 0;
        // The comparison adds 1 or 0. A question whose difficulty lies outside 1 to 15 is kept but
        // appears in none of the counts.
        for (const Quest& q : questionsToSave.questions) n += q.difficulty == d;
        summary += std::to_string(d) + " - " + std::to_string(n) + " || ";
    }
    Set(diffsTexts, summary);
}

void CheckQuestionsScene::AddQuest() {
    // After the end the last question is no longer on screen: nothing to keep.
    if (!OnQuestion()) return;
    // The question is added before GoNext, which replaces questionToShow and, after the last
    // question, saves the list.
    questionsToSave.questions.push_back(questionToShow);
    ShowSummary();
    GoNext();
}

void CheckQuestionsScene::NextQuest() {
    if (!OnQuestion()) return;
    GoNext();
}

void CheckQuestionsScene::GoNext() {
    // Both callers check OnQuestion first, so from here the position stops at the size of the list
    // and the save at the end runs once for each load.
    questionNo += 1;
    if (OnQuestion()) {
        ShowQuestion();
        return;
    }
    ShowQuestion();
    Debug::Log("That's all!!!");
    SaveNewDataBase();
}

// Writes the kept list as it stands, the base's questions first because the list began with them.
// It is also registered as an operation of its own, so a review can be saved partway.
void CheckQuestionsScene::SaveNewDataBase() {
    ToolOutput::SaveDatabase(questionsToSave, ToolOutput::InDataFolder("/" + saveToName), Debug::Log,
                             Debug::LogWarning);
}

#pragma once
// The curator's review: walks one database question by question; each kept question goes into
// a second database, written out at the end or whenever asked.
#include <string>

#include "platform/engine/Object.h"
#include "platform/questdb/Quest.h"

class Text;

class CheckQuestionsScene : public Component {
public:
    Text* noText = nullptr;
    Text* questText = nullptr;
    Text* answer1Text = nullptr;
    Text* answer2Text = nullptr;
    Text* answer3Text = nullptr;
    Text* answer4Text = nullptr;
    Text* rightAnwerText = nullptr;
    Text* diffText = nullptr;
    Text* diffsTexts = nullptr;
    std::string databaseName;
    std::string baseToAddName;
    int startQuestNo = 0;
    std::string saveToName;
    QuestJson loadedQuestions;
    QuestJson questionsToSave;
    Quest questionToShow;
    int questionNo = 0;

    void Start() override;
    void ShowQuestion();
    void AddQuest();
    void NextQuest();
    void SaveNewDataBase();

private:
    void LoadQuestions();
    void GoNext();
    bool OnQuestion() const;
    void ShowSummary();
};

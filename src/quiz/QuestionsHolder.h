#pragma once
// The question bank: the question database of the current language, handing out one
// question at a time. It owns the records; callers get pointers into `questions` that stay
// valid until the next database load.
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/questdb/Quest.h"

class LoadAssetBundles;

class QuestionsHolder : public Component {
public:
    static QuestionsHolder* _instance;

    // Replaced as a whole on each load (or by a test); the draw indexes each new list once, so
    // records changed in place are not seen by it.
    QuestJson questions;
    LoadAssetBundles* assetBunlesLoader = nullptr;  // scene-bound
    std::vector<Quest*> questionsForDiff;           // scratch list reused by every selection

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Loads the database of Localisation's current language from its content package.
    void LoadQuestions();
    // Whether the first load has been tried, found a database or not: a game started
    // before that would find the bank empty.
    bool IsReady() const { return loadTried_; }
    // A random question of the rung, unseen ones first; null (logged) when the rung is empty.
    Quest* GetQuestionForDifficulty(int diff);
    // The daily challenge's question of the rung for day 1..366; null (logged) when the rung
    // is empty or the day is not positive.
    Quest* GetDailyQuestionForDifficulty(int diff, int dayNo);
    // The first question with that id in database order, or null.
    Quest* GetQuestById(int questId);

    // Parses and checks a database text and, when it parses, makes it the bank's database;
    // a text that does not parse keeps the previous one. `source` names it in the log.
    // Returns whether the database was replaced; `error` receives why not.
    bool LoadDatabaseText(const std::string& text, const std::string& source, std::string* error = nullptr);

private:
    // The questions of the rung, in database order, into questionsForDiff.
    void CollectRung(int diff);
    // Rebuilds the index when `questions` holds another list than the one indexed.
    void IndexIfReplaced();

    int langChangeToken_ = 0;
    bool loadTried_ = false;
    const Quest* indexedData_ = nullptr;
    size_t indexedSize_ = 0;
    std::vector<std::vector<int>> rungs_;  // positions in `questions` by difficulty
    std::vector<std::string> seenKeys_;    // "quest<id>" by position
};

#pragma once
// One question and the question database, as the editions ship them and the content tools
// write them. The game plays these records as they are.
#include <string>
#include <vector>

#include "platform/engine/Json.h"

struct Quest {
    int id = 0;
    std::string Question;
    std::string Answer1;
    std::string Answer2;
    std::string Answer3;
    std::string Answer4;
    int difficulty = 0;     // ladder rung 1..15 at which it is asked
    int correctAnswer = 0;  // 1..4: which of Answer1..Answer4 is right
    std::string percent;    // decimal digits, shown as they stand, never computed with
};

// The database; list order is database order, which the daily pick depends on.
struct QuestJson {
    std::vector<Quest> questions;
};

// Written key by key in field order, so an ordered_json dump keeps the database layout.
template <class BasicJson>
void to_json(BasicJson& j, const Quest& q) {
    j = BasicJson::object();
    j["id"] = q.id;
    j["Question"] = q.Question;
    j["Answer1"] = q.Answer1;
    j["Answer2"] = q.Answer2;
    j["Answer3"] = q.Answer3;
    j["Answer4"] = q.Answer4;
    j["difficulty"] = q.difficulty;
    j["correctAnswer"] = q.correctAnswer;
    j["percent"] = q.percent;
}

// Absent keys keep the defaults, unknown keys are ignored; a key of the wrong type throws.
template <class BasicJson>
void from_json(const BasicJson& j, Quest& q) {
    auto take = [&j](const char* key, auto& field) {
        if (auto it = j.find(key); it != j.end()) it->get_to(field);
    };
    take("id", q.id);
    take("Question", q.Question);
    take("Answer1", q.Answer1);
    take("Answer2", q.Answer2);
    take("Answer3", q.Answer3);
    take("Answer4", q.Answer4);
    take("difficulty", q.difficulty);
    take("correctAnswer", q.correctAnswer);
    take("percent", q.percent);
}

template <class BasicJson>
void to_json(BasicJson& j, const QuestJson& db) {
    j = BasicJson::object();
    j["questions"] = db.questions;
}

template <class BasicJson>
void from_json(const BasicJson& j, QuestJson& db) {
    db.questions.clear();
    if (auto it = j.find("questions"); it != j.end()) it->get_to(db.questions);
}

#pragma once
// Question feedback to the maker's web server (a complaint about a question, a suggested
// question) and the usage-event hooks, which record nothing.
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Web.h"

class MainAnalytics : public Component {
public:
    static MainAnalytics* _instance;

    // Scene-bound; relative addresses go to the maker's server from the settings
    std::string sendQuestURL = "/call-back/soso.php";
    std::string getQuestURL = "/call-back/admin.php";
    std::string suggestQuestURL = "/call-back/userquestions.php";

    void Awake() override;      // becomes the one the game reports to
    void OnDestroy() override;  // forgets itself as that one

    // Uploads run on this component, so they outlive the window that asked for them.
    void SendBadQuestion(const std::string& comment, int questionId);  // posts the player's complaint
    // Posts the player's question suggestion with its language.
    void SuggestQuestion(const std::string& quest, const std::string& rightAnswer, const std::string& wrongAnswer1,
                         const std::string& wrongAnswer2, const std::string& wrongAnswer3);

    // Usage events: the moments worth counting; nothing is recorded yet
    void QuestLiked(int questId, int like);               // a question rated up (1) or down (0)
    void SendQuestionPassed(int questionNo);              // a question answered right, by its rung
    void SendUsedClue(const std::string& clue);           // a lifeline used, by name
    void SendSeenAllQuestions(int difficulty);            // every question of a rung has been asked
    void SendGameModeStart(const std::string& gameMode);  // a game of a mode started
    void SendShareFb();                                   // the result shared
    void SendEnterApp();                                  // the game opened

    // An address as posted: a relative one is put after the server's base address.
    static std::string ResolveUrl(const std::string& url);

private:
    Routine Upload(std::shared_ptr<WebRequest> request);
};

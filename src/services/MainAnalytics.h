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

    void Awake() override;
    void OnDestroy() override;

    // Uploads run on this component, so they outlive the window that asked for them.
    void SendBadQuestion(const std::string& comment, int questionId);
    void SuggestQuestion(const std::string& quest, const std::string& rightAnswer, const std::string& wrongAnswer1,
                         const std::string& wrongAnswer2, const std::string& wrongAnswer3);

    // Usage events
    void QuestLiked(int questId, int like);
    void SendQuestionPassed(int questionNo);
    void SendUsedClue(const std::string& clue);
    void SendSeenAllQuestions(int difficulty);
    void SendGameModeStart(const std::string& gameMode);
    void SendShareFb();
    void SendEnterApp();

    // An address as posted: a relative one is put after the server's base address.
    static std::string ResolveUrl(const std::string& url);

private:
    Routine Upload(std::shared_ptr<WebRequest> request);
};

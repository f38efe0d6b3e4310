/*
 * Posts the player's complaints and question suggestions as web forms; the usage events are empty.
 * Both senders build their form, turn the scene-bound address into a full one with the base
 * address from the settings, and hand the request to one upload coroutine, which waits for the
 * answer and logs the outcome. Other code reaches the component through the static pointer, which
 * the latest copy to awake holds.
 */
#include "services/MainAnalytics.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/prefs/PlayerPrefs.h"

MainAnalytics* MainAnalytics::_instance = nullptr;

VANTARO_COMPONENT(MainAnalytics) {
    t.StaticField("_instance", &MainAnalytics::_instance);
    t.Field("sendQuestURL", &MainAnalytics::sendQuestURL);
    t.Field("getQuestURL", &MainAnalytics::getQuestURL);
    t.Field("suggestQuestURL", &MainAnalytics::suggestQuestURL);
    t.Op("SendBadQuestion", &MainAnalytics::SendBadQuestion);
    t.Op("SuggestQuestion", &MainAnalytics::SuggestQuestion);
    t.Op("QuestLiked", &MainAnalytics::QuestLiked);
    t.Op("SendQuestionPassed", &MainAnalytics::SendQuestionPassed);
    t.Op("SendUsedClue", &MainAnalytics::SendUsedClue);
    t.Op("SendSeenAllQuestions", &MainAnalytics::SendSeenAllQuestions);
    t.Op("SendGameModeStart", &MainAnalytics::SendGameModeStart);
    t.Op("SendShareFb", &MainAnalytics::SendShareFb);
    t.Op("SendEnterApp", &MainAnalytics::SendEnterApp);
    t.StaticOp("ResolveUrl", &MainAnalytics::ResolveUrl);
}

void MainAnalytics::Awake() { _instance = this; }

// An older copy destroyed after a newer one awoke must not unset the newer one's pointer, hence
// the comparison.
void MainAnalytics::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// An address with a scheme passes unchanged. Otherwise one slash joins the two parts: base "b//"
// with "/x" or with "x" gives "b/x" both times. An empty url gives the base without its trailing
// slashes.
std::string MainAnalytics::ResolveUrl(const std::string& url) {
    if (!UrlScheme(url).empty()) return url;
    std::string base = Settings::Current().Get("serverBaseUrl");
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!url.empty() && url.front() != '/') base += '/';
    return base + url;
}

void MainAnalytics::SendBadQuestion(const std::string& comment, int questionId) {
    std::string language = PlayerPrefs::GetString("language");
    FormFields form = {
        {"version", "1.0.4"},
        {"comment", comment},
        {"questionId", std::to_string(questionId)},
        {"language", language},
    };
    Debug::Log(language);
    StartCoroutine(Upload(WebRequest::Post(ResolveUrl(sendQuestURL), std::move(form))));
}

void MainAnalytics::SuggestQuestion(const std::string& quest, const std::string& rightAnswer,
                                    const std::string& wrongAnswer1, const std::string& wrongAnswer2,
                                    const std::string& wrongAnswer3) {
    FormFields form = {
        {"language", PlayerPrefs::GetString("language")},
        {"question", quest},
        {"rightAnswer", rightAnswer},
        {"wrongAnswer1", wrongAnswer1},
        {"wrongAnswer2", wrongAnswer2},
        {"wrongAnswer3", wrongAnswer3},
        {"difficulty", ""},
    };
    StartCoroutine(Upload(WebRequest::Post(ResolveUrl(suggestQuestURL), std::move(form))));
}

// The shared pointer is taken by value, so the coroutine's own frame keeps the request alive while
// it waits, long after the sender has returned.
Routine MainAnalytics::Upload(std::shared_ptr<WebRequest> request) {
    request->Send();
    co_await *request;
    // Only logged: the player is never told, and nothing is sent again.
    switch (request->result()) {
        case WebResult::Success: Debug::Log("Form upload complete!"); break;
        // Here the server did answer, so its status code is logged; the other failures log the
        // request's own error text.
        case WebResult::ProtocolError:
            Debug::LogError("Server error: " + std::to_string(request->responseCode()));
            break;
        default: Debug::LogError(request->error()); break;
    }
}

// Usage events: hooks at the moments worth counting; they record nothing.
void MainAnalytics::QuestLiked(int, int) {}
void MainAnalytics::SendQuestionPassed(int) {}
void MainAnalytics::SendUsedClue(const std::string&) {}
void MainAnalytics::SendSeenAllQuestions(int) {}
void MainAnalytics::SendGameModeStart(const std::string&) {}
void MainAnalytics::SendShareFb() {}
void MainAnalytics::SendEnterApp() {}

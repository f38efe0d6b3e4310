/*
 * Keeps one parsed question database in memory and draws questions from it by difficulty. Loading
 * replaces the record list as a whole; the next draw notices the new list and rebuilds two lookups
 * over it, positions by difficulty and seen-count keys by position. A draw then fills a shared
 * scratch list with pointers into the records, overwriting what the draw before left there. Random
 * draws go by the seen-counts kept in PlayerPrefs, while daily draws depend on database order and
 * the day number. The one live instance reloads when the language changes.
 */
#include "quiz/QuestionsHolder.h"

#include <charconv>
#include <limits>
#include <utility>

#include "menu/LoadAssetBundles.h"
#include "menu/Localisation.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/questdb/QuestDatabase.h"
#include "services/MainAnalytics.h"

QuestionsHolder* QuestionsHolder::_instance = nullptr;

VANTARO_COMPONENT(QuestionsHolder) {
    t.StaticField("_instance", &QuestionsHolder::_instance);
    t.Field("questions", &QuestionsHolder::questions);
    t.Field("assetBunlesLoader", &QuestionsHolder::assetBunlesLoader);
    t.Field("questionsForDiff", &QuestionsHolder::questionsForDiff);
    t.Op("LoadQuestions", &QuestionsHolder::LoadQuestions);
    t.Op("GetQuestionForDifficulty", &QuestionsHolder::GetQuestionForDifficulty);
    t.Op("GetDailyQuestionForDifficulty", &QuestionsHolder::GetDailyQuestionForDifficulty);
    t.Op("GetQuestById", &QuestionsHolder::GetQuestById);
    t.Op("IsReady", &QuestionsHolder::IsReady);
}

static_assert(AssetBundle::kTextPadding >= QuestDatabase::kPadding, "a package's text is parsed in place");

namespace {
constexpr int kNoCount = std::numeric_limits<int>::min();

// "quest" + id: the name of the question's seen-count.
std::string SeenKey(int id) {
    // Sixteen characters are enough for a 32-bit int, whose longest form, -2147483648, takes
    // eleven. to_chars writes no terminator, hence the append by range.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    std::string key = "quest";
    key.append(digits, end);
    return key;
}
}  // namespace

// A list counts as the same while its address and length are unchanged, which spares a rebuild on
// each draw. For difficulties 2, 0, 2 the result is rungs_ = {{1}, {}, {0, 2}}.
void QuestionsHolder::IndexIfReplaced() {
    const auto& list = questions.questions;
    if (list.data() == indexedData_ && list.size() == indexedSize_) return;
    indexedData_ = list.data();
    indexedSize_ = list.size();
    rungs_.clear();
    seenKeys_.clear();
    seenKeys_.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const int d = list[i].difficulty;
        // A record with a negative difficulty joins no rung and so cannot be drawn, but it still
        // gets a key below, so that seenKeys_[i] stays matched to record i.
        if (d >= 0) {
            if (size_t(d) >= rungs_.size()) rungs_.resize(size_t(d) + 1);
            rungs_[size_t(d)].push_back(int(i));
        }
        seenKeys_.push_back(SeenKey(list[i].id));
    }
}

void QuestionsHolder::CollectRung(int diff) {
    IndexIfReplaced();
    questionsForDiff.clear();
    if (diff < 0 || size_t(diff) >= rungs_.size()) return;
    questionsForDiff.reserve(rungs_[size_t(diff)].size());
    for (int i : rungs_[size_t(diff)]) questionsForDiff.push_back(&questions.questions[size_t(i)]);
}

void QuestionsHolder::Awake() {
    if (_instance && _instance != this) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
    questionsForDiff.clear();
}

void QuestionsHolder::OnEnable() {
    // A second bank destroys itself in Awake; it must not load databases meanwhile.
    if (_instance != this || langChangeToken_) return;
    // The token doubles as the subscribed flag, 0 meaning none, so enabling twice adds one
    // handler.
    langChangeToken_ = Localisation::LangChange.Add([this] { LoadQuestions(); });
}

void QuestionsHolder::OnDisable() {
    if (!langChangeToken_) return;
    Localisation::LangChange.Remove(langChangeToken_);
    langChangeToken_ = 0;
}

void QuestionsHolder::OnDestroy() {
    OnDisable();
    if (_instance == this) _instance = nullptr;
}

void QuestionsHolder::LoadQuestions() {
    // Set before anything can fail, so IsReady() turns true even when no database is found.
    loadTried_ = true;
    if (!assetBunlesLoader) {
        Debug::LogWarning("QuestionsHolder: no content loader, questions not loaded");
        return;
    }
    std::string lang = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    auto asset = assetBunlesLoader->LoadQuestions(lang);
    if (!asset) {
        Debug::LogWarning("QuestionsHolder: no question database for \"" + lang + "\", keeping the previous one");
        return;
    }
    LoadDatabaseText(asset->text, asset->path.empty() ? asset->name : asset->path);
    // The records are all the game needs: the text is not kept beside them (the package is
    // opened afresh for the next load).
    asset->text.clear();
    // clear() alone may leave the capacity allocated.
    asset->text.shrink_to_fit();
}

bool QuestionsHolder::LoadDatabaseText(const std::string& text, const std::string& source, std::string* error) {
    QuestDatabaseResult result = QuestDatabase::Parse(text);
    // Problems are logged whether or not the text parsed. Only a failed parse stops the
    // replacement: a database lacking a difficulty is reported below and still taken into use.
    for (auto& problem : result.problems) Debug::LogWarning("Question database " + source + ": " + problem);
    if (!result.parsed) {
        if (error) *error = result.error;
        Debug::LogError("Question database " + source + " not loaded, " + result.error +
                        "; keeping the previous database");
        return false;
    }
    if (!result.missingDifficulties.empty()) {
        std::string list;
        for (int d : result.missingDifficulties) list += (list.empty() ? "" : ", ") + std::to_string(d);
        Debug::LogError("Question database " + source + " has no question of difficulty " + list);
    }
    // The scratch list points into the old records; it is refilled before every use anyway.
    questionsForDiff.clear();
    questions = std::move(result.questions);
    Debug::Log("Question database " + source + " loaded: " + std::to_string(questions.questions.size()) + " questions");
    return true;
}

Quest* QuestionsHolder::GetQuestionForDifficulty(int diff) {
    CollectRung(diff);
    const int count = static_cast<int>(questionsForDiff.size());
    if (count == 0) {
        Debug::LogError("No question of difficulty " + std::to_string(diff));
        return nullptr;
    }

    auto& random = Chance::game();
    // Fisher-Yates shuffle: place i takes a random entry from i onwards. It reorders the scratch
    // list alone; rungs_ keeps database order.
    for (int i = 0; i < count; ++i) std::swap(questionsForDiff[i], questionsForDiff[random.Range(i, count)]);

    const Quest* first = questions.questions.data();
    // After the shuffle a scratch index no longer tells the database position, so the pointer's
    // distance from the first record finds the key.
    auto keyOf = [&](int i) -> const std::string& { return seenKeys_[size_t(questionsForDiff[i] - first)]; };
    int chosen = -1;
    int smallest = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& key = keyOf(i);
        // One look-up per question: the absent marker is asked about only when it comes back.
        int seen = PlayerPrefs::GetInt(key, kNoCount);
        // A stored count could equal the marker, so HasKey() settles whether the question is new.
        // The first new one in shuffled order is returned at once, with a count of 1.
        if (seen == kNoCount) {
            if (!PlayerPrefs::HasKey(key)) {
                PlayerPrefs::SetInt(key, 1);
                return questionsForDiff[i];
            }
            seen = PlayerPrefs::GetInt(key);
        }
        // The strict comparison keeps the earliest of equal counts, and the shuffle makes that a
        // random one. Counts 3, 1, 1 choose index 1, whose count becomes 2.
        if (chosen < 0 || seen < smallest) {
            chosen = i;
            smallest = seen;
        }
    }
    // Every question of the rung has been shown: the least shown comes again.
    PlayerPrefs::SetInt(keyOf(chosen), smallest + 1);
    // Reported on each draw from a rung with no unseen question left, not just on the first.
    if (MainAnalytics::_instance) MainAnalytics::_instance->SendSeenAllQuestions(diff);
    return questionsForDiff[chosen];
}

// Nothing is shuffled here, so the same day and database give the same question. With 10
// questions, day 10 gives index 9, day 12 index 2 and day 20 index 0.
Quest* QuestionsHolder::GetDailyQuestionForDifficulty(int diff, int dayNo) {
    CollectRung(diff);
    const int count = static_cast<int>(questionsForDiff.size());
    if (count == 0 || dayNo <= 0) {
        Debug::LogError("No daily question of difficulty " + std::to_string(diff) + " for day " +
                        std::to_string(dayNo));
        return nullptr;
    }
    // Days past the count wrap by dayNo mod count, so day count + 1 takes entry 1.
    const int index = count < dayNo ? dayNo % count : dayNo - 1;
    return questionsForDiff[index];
}

Quest* QuestionsHolder::GetQuestById(int questId) {
    for (auto& q : questions.questions)
        if (q.id == questId) return &q;
    return nullptr;
}

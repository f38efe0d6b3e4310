/*
 * Builds the leaderboard and achievements screens from plain scene objects, laid over the running
 * scene. Attach gives the client two callbacks; each requests data and builds its screen inside
 * the answer, so the display stays as it was until the data is there. OpenLayer removes the
 * earlier screen and makes the panel, the rows are added to it, and Finish brings the whole to the
 * front and activates it. An open screen is found again by its root's name, not by a stored
 * pointer. The callbacks hold the client's address, so the client has to outlive them.
 */
#include "app/GameServicesScreens.h"

#include <algorithm>

#include "menu/Localisation.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesClient.h"

namespace {
const Color kDim{0, 0, 0, 0.6f};
const Color kPanel{0.078f, 0.133f, 0.42f, 1};  // the game's navy
const Color kRow{1, 1, 1, 0.08f};
const Color kOwnRow{0.23f, 0.38f, 0.86f, 1};
const Color kGold{0.98f, 0.76f, 0.18f, 1};
const Color kPale{1, 1, 1, 0.75f};

// A missing localisation and an empty lookup both give the fallback, so a label is not left blank.
std::string Word(const char* key, const char* fallback) {
    std::string text = Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : std::string();
    return text.empty() ? fallback : text;
}

// The anchors are fractions of the parent, with y counted down from the top, and a zero sizeDelta
// makes the box fill them exactly. The panel's {0.06, 0.08} to {0.94, 0.92} thus covers 88% of the
// width and 84% of the height at whatever screen size.
GameObject* Box(GameObject* parent, const std::string& name, Vector2 min, Vector2 max, Color color) {
    GameObject* o = parent->AddChild(name);
    o->rect.anchorMin = min;
    o->rect.anchorMax = max;
    o->rect.sizeDelta = {0, 0};
    auto* image = o->AddComponent<Image>();
    image->color = color;
    return o;
}

Text* Label(GameObject* parent, const std::string& name, Vector2 min, Vector2 max, const std::string& text, int size,
            TextAnchor alignment = TextAnchor::MiddleLeft, Color color = Color::White()) {
    GameObject* o = parent->AddChild(name);
    o->rect.anchorMin = min;
    o->rect.anchorMax = max;
    o->rect.sizeDelta = {0, 0};
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->color = color;
    t->fontSize = size;
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = size;
    // Text may shrink to half its size but not below 12: 60 goes down to 30, while 20 would stop
    // at 12 instead of 10.
    t->resizeTextMinSize = std::max(12, size / 2);
    t->alignment = alignment;
    if (Localisation::_instance) {
        // The order matters: Lato is set first, then the edition gets its turn to adjust the text.
        // The font loaded below serves when neither left one, or when there is no localisation.
        t->font = Localisation::_instance->lato;
        Localisation::_instance->ApplyEditionFont(*t);
    }
    if (!t->font) t->font = Resources::LoadFont("Fonts/Lato-Regular");
    return t;
}

Button* Control(GameObject* parent, const std::string& name, Vector2 min, Vector2 max, const std::string& text,
                Color back, std::function<void()> onClick) {
    GameObject* o = Box(parent, name, min, max, back);
    auto* button = o->AddComponent<Button>();
    button->AddListener(std::move(onClick));
    Label(o, "Label", {0.05f, 0}, {0.95f, 1}, text, 44, TextAnchor::MiddleCenter);
    return button;
}

// A fresh layer: the dim, the panel, its title and the close control. Returns the panel.
GameObject* OpenLayer(const std::string& title) {
    GameServicesScreens::Close();
    // Without a world there is nothing to build in. Callers have to check for null before they add
    // rows.
    if (!World::HasCurrent()) return nullptr;
    World& world = World::Current();
    GameObject* root = world.CreateObject(GameServicesScreens::kRootName);
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    DontDestroyOnLoad(root);
    // The dim takes every tap, so nothing of the scene behind answers while the screen is up.
    auto* dim = root->AddComponent<Image>();
    dim->color = kDim;
    GameObject* panel = Box(root, "Panel", {0.06f, 0.08f}, {0.94f, 0.92f}, kPanel);
    Label(panel, "Title", {0.06f, 0.015f}, {0.94f, 0.085f}, title, 60, TextAnchor::MiddleCenter, kGold);
    // The control captures nothing and looks the root up when tapped, so it holds no pointer that
    // could outlive the layer.
    Control(panel, "Close", {0.3f, 0.91f}, {0.7f, 0.975f}, Word("closeLabel", "Close"), {1, 1, 1, 0.18f},
            [] { GameServicesScreens::Close(); });
    return panel;
}

// Call this after the last child is added. It relies on the panel being a direct child of the
// root, and does nothing for a null panel.
void Finish(GameObject* panel) {
    if (!panel) return;
    GameObject* root = panel->parent();
    root->SetAsLastSibling();
    World::Current().Activate(root);
}

GameObject* OpenRoot() { return World::HasCurrent() ? World::Current().Find(GameServicesScreens::kRootName) : nullptr; }

// An absent key and a value that is not a string both read as empty, because get would throw on
// the wrong type.
std::string Field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A null answer counts as a failure. The key is looked for before it is indexed, since indexing a
// const object needs the key to exist.
bool Ok(const Json* answer) {
    return answer && answer->contains("ok") && (*answer)["ok"].is_boolean() && (*answer)["ok"].get<bool>();
}

// One leaderboard row: rank, name and score.
void Row(GameObject* panel, const std::string& name, float top, float bottom, const std::string& rank,
         const std::string& player, const std::string& score, bool own) {
    GameObject* row = Box(panel, name, {0.04f, top}, {0.96f, bottom}, own ? kOwnRow : kRow);
    // Rows only show data, so they take no taps themselves.
    row->GetComponent<Image>()->raycastTarget = false;
    Label(row, "Rank", {0.02f, 0}, {0.16f, 1}, rank, 40, TextAnchor::MiddleCenter, own ? kGold : kPale);
    Label(row, "Name", {0.18f, 0}, {0.62f, 1}, player, 40);
    Label(row, "Score", {0.62f, 0}, {0.97f, 1}, score, 40, TextAnchor::MiddleRight, kGold);
}

// Each step copies the earlier results into the next callback, because this function's locals may
// be gone when an answer arrives. The client alone is held by address.
void ShowBoard(GameServicesClient& client, const std::string& boardId, const std::string& boardName) {
    ScoreQuery query;
    query.boardId = boardId;
    query.rowCount = GameServicesScreens::kTopRows;
    GameServicesClient* c = &client;
    // Three loads, then the screen in one piece: the top rows, the player's own, and the names.
    client.LoadScores(query, [c, boardId, boardName](const std::vector<GameServicesScore>& top) {
        c->LoadFilteredScores(boardId, {c->LocalUserId()}, [c, top, boardName](const FilteredScores& own) {
            std::vector<std::string> ids;
            ids.reserve(top.size() + 1);
            for (const auto& s : top) ids.push_back(s.userId);
            // The player's own id goes last, so its profile is expected at index top.size(): after
            // three top rows, at index 3.
            ids.push_back(c->LocalUserId());
            c->LoadUsers(ids, [c, top, own, boardName](const std::vector<GameServicesProfile>& profiles) {
                GameObject* panel = OpenLayer(boardName.empty() ? Word("recordsTable", "Leaderboard") : boardName);
                if (!panel) return;
                // A profile is used only if it stands at the expected position, carries the same
                // id and has a name. A short or reordered answer therefore shows an id instead of
                // somebody else's name.
                auto nameOf = [&](size_t i, const std::string& id) {
                    if (i < profiles.size() && profiles[i].userId == id && !profiles[i].userName.empty())
                        return profiles[i].userName;
                    return id;
                };
                // Row 1 spans 0.11 to 0.164 and row 2 starts at 0.172, which leaves a gap of 0.008
                // between them.
                const float first = 0.11f, height = 0.062f;
                for (size_t i = 0; i < top.size(); ++i) {
                    float y = first + float(i) * height;
                    Row(panel, "Row" + std::to_string(i + 1), y, y + height - 0.008f, std::to_string(top[i].rank),
                        nameOf(i, top[i].userId), top[i].formattedValue, top[i].userId == c->LocalUserId());
                }
                if (top.empty())
                    Label(panel, "Empty", {0.1f, 0.3f}, {0.9f, 0.4f}, "—", 60, TextAnchor::MiddleCenter, kPale);
                std::string me = nameOf(top.size(), c->LocalUserId());
                // nameOf falls back to the id, so this is empty only when the local user id is
                // empty too.
                if (me.empty()) me = c->displayName();
                bool has = own.done && !own.scores.empty();
                // The own row is placed below room for the full kTopRows, so it keeps its position
                // when fewer scores came.
                float y = first + float(GameServicesScreens::kTopRows) * height + 0.02f;
                // The query asked for a single user, so the start of the range serves as the
                // player's rank. Dashes stand in when the load is not done or holds no score.
                Row(panel, "Own", y, y + height, has ? std::to_string(own.rangeStart) : "—", me,
                    has ? own.scores.front().formattedValue : "—", true);
                Finish(panel);
            });
        });
    });
}
}  // namespace

// The callbacks are stored in the very client they point to, so that object must stay at its
// address once attached.
void GameServicesScreens::Attach(GameServicesClient& client) {
    GameServicesClient* c = &client;
    client.showLeaderboard = [c](const std::string& boardId) { ShowLeaderboard(*c, boardId); };
    client.showAchievements = [c] { ShowAchievements(*c); };
}

void GameServicesScreens::Close() {
    if (GameObject* root = OpenRoot()) {
        // Renamed at once, so a screen opened in the same frame is not taken for this one.
        root->name += ".closed";
        Destroy(root);
    }
}

// With a board id, the catalogue supplies just the title, and a failed answer still opens the
// board under the general heading. With an empty id, the boards are listed as buttons to choose
// from.
void GameServicesScreens::ShowLeaderboard(GameServicesClient& client, const std::string& boardId) {
    GameServicesClient* c = &client;
    c->Request({{"op", "catalogue"}}, [c, boardId](const Json* answer) {
        std::vector<std::pair<std::string, std::string>> boards;
        if (Ok(answer) && answer->contains("boards") && (*answer)["boards"].is_array())
            for (const auto& b : (*answer)["boards"])
                if (b.is_object() && !Field(b, "id").empty() && boards.size() < 16)
                    boards.emplace_back(Field(b, "id"), Field(b, "name"));
        if (!boardId.empty()) {
            std::string name;
            for (const auto& [id, n] : boards)
                if (id == boardId) name = n;
            ShowBoard(*c, boardId, name);
            return;
        }
        GameObject* panel = OpenLayer(Word("recordsTable", "Leaderboard"));
        if (!panel) return;
        for (size_t i = 0; i < boards.size(); ++i) {
            float y = 0.14f + float(i) * 0.12f;
            // Copied for the button's callback, because `boards` is gone by the time of a tap.
            const std::string id = boards[i].first, name = boards[i].second;
            // The list stays up after a tap until the scores are loaded; opening the board's layer
            // then closes it.
            Control(panel, "Board" + std::to_string(i + 1), {0.1f, y}, {0.9f, y + 0.095f}, name.empty() ? id : name,
                    {1, 1, 1, 0.12f}, [c, id, name] { ShowBoard(*c, id, name); });
        }
        if (boards.empty()) Label(panel, "Empty", {0.1f, 0.3f}, {0.9f, 0.4f}, "—", 60, TextAnchor::MiddleCenter, kPale);
        Finish(panel);
    });
}

void GameServicesScreens::ShowAchievements(GameServicesClient& client) {
    client.Request({{"op", "achievements"}}, [](const Json* answer) {
        GameObject* panel = OpenLayer(Word("achievementsTitle", "Achievements"));
        if (!panel) return;
        std::vector<Json> rows;
        // A failed or malformed answer leaves `rows` empty, which shows the dash below in place of
        // an error.
        if (Ok(answer) && answer->contains("achievements") && (*answer)["achievements"].is_array())
            for (const auto& a : (*answer)["achievements"])
                if (a.is_object() && rows.size() < 20) rows.push_back(a);
        // The cap of 20 rows fits this layout: the last one spans 0.86 to 0.895 and so ends above
        // the close control at 0.91.
        const float first = 0.1f, height = 0.04f;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json& a = rows[i];
            double progress = a.contains("progress") && a["progress"].is_number() ? a["progress"].get<double>() : 0;
            // Keeps the fill inside its bar: a progress of 150 counts as 100, and a negative one
            // as 0.
            progress = std::clamp(progress, 0.0, 100.0);
            bool unlocked = a.contains("unlocked") && a["unlocked"].is_boolean() && a["unlocked"].get<bool>();
            float y = first + float(i) * height;
            GameObject* row = Box(panel, "Achievement" + std::to_string(i + 1), {0.04f, y},
                                  {0.96f, y + height - 0.005f}, unlocked ? kOwnRow : kRow);
            row->GetComponent<Image>()->raycastTarget = false;
            std::string name = Field(a, "name");
            Label(row, "Name", {0.03f, 0}, {0.7f, 1}, name.empty() ? Field(a, "id") : name, 34, TextAnchor::MiddleLeft,
                  unlocked ? kGold : Color::White());
            // The bar shows how far; the number says it exactly.
            GameObject* bar = Box(row, "Bar", {0.71f, 0.35f}, {0.85f, 0.65f}, {1, 1, 1, 0.2f});
            // The right anchor is the share done, so a progress of 40 fills 0.4 of the bar's
            // width.
            Box(bar, "Fill", {0, 0}, {float(progress / 100.0), 1}, kGold);
            // The cast drops the fraction, so 99.9 reads as 99% and 100% appears only at full
            // progress.
            Label(row, "Progress", {0.86f, 0}, {0.98f, 1}, std::to_string(int(progress)) + "%", 30,
                  TextAnchor::MiddleRight, kPale);
        }
        if (rows.empty()) Label(panel, "Empty", {0.1f, 0.3f}, {0.9f, 0.4f}, "—", 60, TextAnchor::MiddleCenter, kPale);
        Finish(panel);
    });
}

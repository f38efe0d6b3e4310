/*
 * Holds the current edition code with its dictionary and tells listeners when the dictionary is
 * replaced. Awake takes the code from the stored preference or the build's resource; Start then
 * runs CheckLocale, SetAndLoadLang and LoadLang, which parses the dictionary into the record and
 * raises the event. The record's keys come from macro lists that serve reading, writing and lookup
 * alike. The edition table near the end decides the index of a code, and its order carries
 * meaning.
 */
#include "menu/Localisation.h"

#include <algorithm>
#include <cctype>

#include "menu/MenuUI.h"
#include "platform/engine/Debug.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/UI.h"
#include "platform/prefs/PlayerPrefs.h"

Localisation* Localisation::_instance = nullptr;
LanguageChangedEvent Localisation::LangChange;

// ---- the event ----------------------------------------------------------------------

int LanguageChangedEvent::Add(LanguageChanged listener) {
    // Tokens count up and are not reused, so a stale token cannot remove a later listener.
    int token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void LanguageChangedEvent::Remove(int token) {
    // A token that is unknown or already removed matches nothing and changes nothing.
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void LanguageChangedEvent::Raise() {
    // A listener may subscribe or unsubscribe while it runs: walk a copy.
    auto listeners = listeners_;
    // Because of the copy, a listener removed during this round is still called in it, and one
    // added waits for the next Raise.
    for (auto& [token, listener] : listeners)
        if (listener) listener();
}

// ---- the dictionary record ----------------------------------------------------------

namespace {

struct TextKey {
    const char* name;
    // A pointer to member lets the loops below reach a record's field by its key.
    std::string LocaliseJSON::*field;
};

const std::vector<TextKey>& TextKeys() {
// Key string and field come from the same macro argument, so they cannot drift apart: foo becomes
// {"foo", &LocaliseJSON::foo}.
#define VANTARO_TEXT_KEY(name) TextKey{#name, &LocaliseJSON::name},
    static const std::vector<TextKey> keys = {VANTARO_DICTIONARY_TEXTS(VANTARO_TEXT_KEY)};
#undef VANTARO_TEXT_KEY
    return keys;
}

// Non-text members and non-text list entries are skipped rather than failing the whole
// dictionary: one bad entry should not cost every other text.
void ReadList(const Json& j, const char* key, std::vector<std::string>& out) {
    // Cleared first, so a missing key or a value that is no list gives an empty list.
    out.clear();
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return;
    for (auto& e : *it)
        if (e.is_string()) out.push_back(e.get<std::string>());
}

void ReadRecord(const Json& j, LocaliseJSON& out) {
    // Starting from a fresh record keeps texts of an earlier dictionary from showing through where
    // the new one lacks a key.
    out = LocaliseJSON{};
    if (!j.is_object()) return;
    for (const TextKey& k : TextKeys()) {
        auto it = j.find(k.name);
        if (it != j.end() && it->is_string()) out.*k.field = it->get<std::string>();
    }
    ReadList(j, "answerThink", out.answerThink);
    ReadList(j, "quotes", out.quotes);
}

void WriteRecord(Json& j, const LocaliseJSON& in) {
    j = Json::object();
    // The two lists are picked out by name because Find covers text fields only. Every other name
    // in Keys must also be in TextKeys, or the dereference of Find's answer would hit null.
    for (const std::string& key : LocaliseJSON::Keys()) {
        if (key == "answerThink") j[key] = in.answerThink;
        else if (key == "quotes") j[key] = in.quotes;
        else j[key] = *in.Find(key);
    }
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<std::string>& LocaliseJSON::Keys() {
    // Built once. The two lists sit at fixed places between the text groups, so the order is part
    // of the result.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
#define VANTARO_KEY_NAME(name) k.emplace_back(#name);
        VANTARO_DICTIONARY_TEXTS_1(VANTARO_KEY_NAME)
        k.emplace_back("answerThink");
        VANTARO_DICTIONARY_TEXTS_2(VANTARO_KEY_NAME)
        k.emplace_back("quotes");
        VANTARO_DICTIONARY_TEXTS_3(VANTARO_KEY_NAME)
        VANTARO_DICTIONARY_TEXTS_4(VANTARO_KEY_NAME)
#undef VANTARO_KEY_NAME
        return k;
    }();
    return keys;
}

const std::string* LocaliseJSON::Find(std::string_view key) const {
    // The pointer leads into this record: it shows the new text after the record is reassigned and
    // must not outlive it.
    for (const TextKey& k : TextKeys())
        if (key == k.name) return &(this->*k.field);
    return nullptr;
}

void from_json(const Json& j, LocaliseJSON& out) { ReadRecord(j, out); }
void to_json(Json& j, const LocaliseJSON& in) { WriteRecord(j, in); }

// ---- the component ------------------------------------------------------------------

// The language-change event reads as how many listeners it has; only code subscribes.
template <>
struct Convert<LanguageChangedEvent> {
    static constexpr const char* kind = "json";
    static Json ToJson(const LanguageChangedEvent& e) { return Json{{"listeners", e.size()}}; }
    static bool FromJson(const Json&, LanguageChangedEvent&) { return false; }
};

VANTARO_COMPONENT(Localisation) {
    t.StaticField("_instance", &Localisation::_instance);
    t.StaticField("LangChange", &Localisation::LangChange);
    t.Field("locale", &Localisation::locale);
    t.Field("curLang", &Localisation::curLang);
    t.Field("uiScript", &Localisation::uiScript);
    t.Field("montserratSemiBold", &Localisation::montserratSemiBold);
    t.Field("montserratMedium", &Localisation::montserratMedium);
    t.Field("lato", &Localisation::lato);
    t.Op("CheckLocale", &Localisation::CheckLocale);
    t.Op("SetAndLoadLang", &Localisation::SetAndLoadLang);
    t.Op("LoadLang", &Localisation::LoadLang);
    t.Op("GetLocalisedValue", &Localisation::GetLocalisedValue);
    t.Op("GetCallText", &Localisation::GetCallText);
    t.Op("GetQuote", &Localisation::GetQuote);
    t.Op("LabelText", &Localisation::LabelText);
    t.Op("GetMultiplayerVariationNo", &Localisation::GetMultiplayerVariationNo);
}

void Localisation::Awake() {
    // A duplicate leaves before it loads fonts or reads the stored language.
    if (_instance && _instance != this) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
    montserratSemiBold = Resources::LoadFont("Fonts/Montserrat-SemiBold");
    montserratMedium = Resources::LoadFont("Fonts/Montserrat-Medium");
    lato = Resources::LoadFont("Fonts/Lato-Regular");
    // The code is known from creation on, so components that wake before the scene starts
    // (the money texts, the bank) already see the edition; the dictionary follows in Start.
    std::string stored = PlayerPrefs::GetString("language");
    curLang = IsEditionCode(stored) ? stored : BuildEditionCode();
}

void Localisation::Start() {
    if (_instance == this) CheckLocale();
}

void Localisation::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Localisation::CheckLocale() {
    // The raw stored value may be no edition code. SetAndLoadLang then puts the build's code in
    // its place and stores that, so the next start finds a usable one.
    curLang = PlayerPrefs::GetString("language");
    SetAndLoadLang(curLang);
}

void Localisation::SetAndLoadLang(const std::string& lang) {
    // CheckLocale passes curLang itself by reference, so after this assignment lang may already
    // read as the new code.
    curLang = EditionOrBuildCode(lang);
    LoadLang(curLang);
    PlayerPrefs::SetString("language", curLang);
}

// Each early return leaves the dictionary as it was and raises no event; listeners run only after
// a full replacement.
void Localisation::LoadLang(const std::string& lang) {
    const std::string path = "Localisation/Dictionary" + lang;
    Debug::Log("Trying to load: " + path);
    if (!IsEditionCode(lang)) {
        Debug::LogWarning("Localisation: \"" + lang + "\" is not an edition code, no dictionary loaded");
        return;
    }
    auto asset = Resources::LoadText(path);
    if (!asset) return;  // the resource loader has said which path is missing
    // Depth is checked on the raw text, so a too deeply nested file is refused before any values
    // are built from it.
    if (std::string why; !CheckJsonDepth(asset->text, why)) {
        Debug::LogError("Localisation: " + path + " refused, " + why + ", keeping the dictionary loaded before");
        return;
    }
    // The false turns parse exceptions off; a syntax error comes back as a discarded value, tested
    // next.
    auto json = Json::parse(asset->text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Debug::LogError("Localisation: " + path + " is not a JSON object, keeping the dictionary loaded before");
        return;
    }
    locale = json.get<LocaliseJSON>();
    // Raised last, so listeners that read texts already get the new ones.
    LangChange.Raise();
}

std::string Localisation::GetLocalisedValue(const std::string& key) const {
    // Find knows text fields only, so an unknown key and the names of the two lists all answer "".
    const std::string* value = locale.Find(key);
    return value ? *value : std::string();
}

std::string Localisation::LabelText(const std::string& key, const std::string& value) const {
    // The choice yields a temporary string, and binding it to the reference keeps it alive to the
    // end of the function. With no separator in the dictionary, a text "Level" and the value "3"
    // give "Level: 3".
    const std::string& separator = locale.labelSeparator.empty() ? std::string(": ") : locale.labelSeparator;
    return GetLocalisedValue(key) + separator + value;
}

namespace {
std::string RandomEntry(const std::vector<std::string>& list) {
    // Answered before drawing, so there is at least one entry to index.
    if (list.empty()) return {};
    return list[static_cast<size_t>(Chance::game().Range(0, static_cast<int>(list.size())))];
}
}  // namespace

std::string Localisation::GetCallText() const { return RandomEntry(locale.answerThink); }

std::string Localisation::GetQuote() const { return RandomEntry(locale.quotes); }

// An unknown code has index -1, which becomes 0, the place of "EN".
int Localisation::GetMultiplayerVariationNo() const { return std::max(0, EditionIndex(curLang)); }

void Localisation::ApplyEditionFont(Text& text) const {
    // Both branches set style and font, so a text restyled after a language change keeps nothing
    // from the former edition.
    if (LangRule(curLang)) {
        text.fontStyle = FontStyle::Bold;
        text.font = lato;
    } else {
        text.fontStyle = FontStyle::Normal;
        text.font = montserratSemiBold;
    }
}

// ---- the edition table --------------------------------------------------------------

const std::array<const char*, Localisation::kEditionCount>& Localisation::EditionCodes() {
    // The position is the edition's index: "EN" is 0, "DE" is 3, "VI" is 16. An entry put in the
    // middle shifts the variation number of those after it. The count must match the list, as a
    // larger one would leave null pointers at the end for EditionIndex to compare with.
    static const std::array<const char*, kEditionCount> codes = {"EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU",
                                                                 "IT", "NL", "PL", "PR", "RO", "RU", "TR", "VI"};
    return codes;
}

std::string Localisation::UnknownEditionMessage(std::string_view code) {
    std::string known;
    // The space goes before each code but the first, giving "EN BR CO" and so on.
    for (const char* c : EditionCodes()) known += (known.empty() ? "" : " ") + std::string(c);
    return "unknown edition \"" + std::string(code) + "\" (one of " + known + ")";
}

int Localisation::EditionIndex(std::string_view code) {
    const auto& codes = EditionCodes();
    // The match is exact and case-sensitive: "DE" gives 3, "de" gives -1.
    for (int i = 0; i < kEditionCount; ++i)
        if (code == codes[static_cast<size_t>(i)]) return i;
    return -1;
}

// The package name ends in the lower-cased code, ".de" for "DE"; the code is not checked here.
std::string Localisation::ApplicationPackage(std::string_view code) { return "com.tellami.vantaro." + Lower(code); }

std::string Localisation::StorePage(std::string_view code) { return "market://details?id=" + ApplicationPackage(code); }

// Line ends are dropped and letters upper-cased, so "de" with a newline reads as "DE". Spaces stay
// in and would make the code unknown. A missing resource gives "".
std::string Localisation::BuildLangResource() {
    auto asset = Resources::LoadText("lang");
    std::string code;
    if (asset)
        for (char c : asset->text)
            if (c != '\n' && c != '\r') code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

std::string Localisation::BuildEditionCode() {
    std::string code = BuildLangResource();
    if (IsEditionCode(code)) return code;
    Debug::LogWarning("Localisation: the build's resource \"lang\" holds no edition code, playing EN");
    // The fixed last resort means callers get a code even when the resource is missing.
    return "EN";
}

std::string Localisation::EditionOrBuildCode(const std::string& code) {
    // A valid code returns at once, so the build's resource is read only when it is needed.
    if (IsEditionCode(code)) return code;
    std::string edition = BuildEditionCode();
    Debug::LogWarning("Localisation: stored language \"" + code + "\" is not an edition code, playing " + edition);
    return edition;
}

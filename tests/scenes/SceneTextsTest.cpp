// Every text of every scene, loaded in each edition and compared with the English one: a text
// the edition shows in English while its dictionary has its own words is a label left out of
// the localisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menu/Localisation.h"
#include "platform/ads/AdsFake.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json Dictionary(const std::string& code) {
    std::ifstream in(fs::path(VANTARO_SOURCE_DIR) / "content" / "localisation" / ("Dictionary" + code + ".json"));
    return json::parse(in);
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    // The curator's review and the speech demo are the maker's tools, in English like the other tools.
    const std::set<std::string> makersOnly = {"CheckQuestions", "tts_demo_scene"};
    for (auto& e : fs::directory_iterator(fs::path(VANTARO_SOURCE_DIR) / "content" / "scenes"))
        if (e.is_regular_file() && e.path().extension() == ".json" && !makersOnly.count(e.path().stem().string()))
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Letters of any script; punctuation, symbols and arrows ("‹", "€", "–") are not.
bool HasLetter(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (std::isalpha(c)) return true;
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + size_t(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        i += size_t(length);
        const bool symbol = cp < 0xC0 || (cp >= 0x2000 && cp < 0x2C00) || cp == 0xD7 || cp == 0xF7;
        if (!symbol) return true;
    }
    return false;
}

// The texts no edition translates: the language list's edition codes and the answer letters.
bool Untranslated(const std::string& s) {
    return Localisation::IsEditionCode(s) || (s.size() == 1 && s[0] >= 'A' && s[0] <= 'D');
}

struct Shown {
    std::string path, text;
};

// Every text widget of the scene as the edition starts it, inactive ones included.
std::vector<Shown> TextsOf(const std::string& scene, const std::string& code) {
    TestWorld tw;
    Application::Configure("", EnginePaths::DefaultStreamingAssets());
    AdsFake::Install();
    GameServicesFake::Install();
    PlayerPrefs::SetString("language", code);
    std::vector<Shown> out;
    EXPECT_TRUE(tw->LoadScene(scene)) << scene;
    tw.Frames(3);
    for (auto* t : tw->FindObjectsOfType<Text>(true)) out.push_back({t->gameObject->Path(), t->text});
    Application::Reset();
    return out;
}

// Takes out of `text` every dictionary text that the edition shares with English ("Menu",
// "OK", "Level"), so what remains is what the edition should have put in its own words.
std::string WithoutSharedWords(std::string text, const json& en, const json& edition) {
    std::vector<std::string> shared;
    for (auto& [key, value] : en.items())
        if (value.is_string() && edition.contains(key) && edition[key] == value && HasLetter(value.get<std::string>()))
            shared.push_back(value.get<std::string>());
    std::sort(shared.begin(), shared.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
    for (auto& word : shared)
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word)) text.erase(at, word.size());
    return text;
}

class SceneTexts : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneTexts, NoTextStaysEnglishWhereTheEditionHasItsOwnWords) {
    const std::string code = GetParam();
    const json en = Dictionary("EN");
    const json edition = Dictionary(code);
    for (const std::string& scene : SceneNames()) {
        const auto english = TextsOf(scene, "EN");
        const auto shown = TextsOf(scene, code);
        ASSERT_EQ(shown.size(), english.size()) << scene;
        ASSERT_GT(shown.size(), 100u) << scene << ": the walk reaches the whole tree";
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_EQ(shown[i].path, english[i].path);
            const std::string& text = shown[i].text;
            if (text != english[i].text || !HasLetter(text) || Untranslated(text)) continue;
            std::string key;
            for (auto& [k, value] : en.items())
                if (value == text && edition.contains(k) && edition[k] != value) key = k;
            EXPECT_TRUE(key.empty()) << code << " " << shown[i].path << " shows \"" << text << "\"; its \"" << key
                                     << "\" is \"" << edition[key].get<std::string>() << "\"";
            if (key.empty()) {
                EXPECT_FALSE(HasLetter(WithoutSharedWords(text, en, edition)))
                    << code << " " << shown[i].path << " shows the English \"" << text << "\", from no dictionary key";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, SceneTexts,
                         ::testing::Values("BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL", "PL", "PR", "RO",
                                           "RU", "TR", "VI"),
                         [](const auto& info) { return info.param; });

}  // namespace

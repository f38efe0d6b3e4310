// Every text an edition ships can be drawn: no character of its dictionary or its questions
// falls through the fonts it is shown in to a missing-glyph box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menu/Localisation.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "platform/sdl/TextRenderer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads from the source tree, not the build tree. A file that cannot be opened yields empty text,
// on which json::parse throws, so the test fails instead of passing with nothing to check.
json ContentJson(const fs::path& rel) {
    std::ifstream in(fs::path(VANTARO_SOURCE_DIR) / "content" / rel);
    std::ostringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Walks arrays and objects recursively. Iterating an object gives its values, so key names are not
// collected, and numbers, booleans and nulls add nothing. The line break keeps neighbouring texts
// apart.
void CollectTexts(const json& j, std::string& out) {
    if (j.is_string()) out += j.get<std::string>() + "\n";
    else if (j.is_array() || j.is_object())
        for (auto& e : j) CollectTexts(e, out);
}

class EditionGlyphs : public ::testing::TestWithParam<std::string> {};

TEST_P(EditionGlyphs, EveryCharacterOfTheDictionaryAndQuestionsHasAGlyph) {
    const std::string code = GetParam();
    std::string texts;
    CollectTexts(ContentJson(fs::path("localisation") / ("Dictionary" + code + ".json")), texts);
    CollectTexts(ContentJson(fs::path("questions") / ("database" + code + ".json")), texts);

    // The edition's own font for localised labels, and the screen's Lato for everything else.
    const bool lato = code == "RU" || code == "GR";
    // For RU and GR the first entry is Lato-Regular in Bold style, for example, while FR gets
    // Montserrat-SemiBold in Normal. The two Lato rows are the same for all editions.
    const std::pair<const char*, FontStyle> fonts[] = {
        {lato ? "Fonts/Lato-Regular" : "Fonts/Montserrat-SemiBold", lato ? FontStyle::Bold : FontStyle::Normal},
        {"Fonts/Lato-Regular", FontStyle::Normal},
        {"Fonts/Lato-Bold", FontStyle::Normal},
    };
    for (auto& [file, style] : fonts) {
        auto font = Resources::LoadFont(file);
        // Ends this edition's test at once, because the font is used just below. A missing glyph
        // only marks a failure, and the next font is still tried.
        ASSERT_NE(font, nullptr) << file;
        // Gives each missing character one entry, in code point order, however often it is
        // reported.
        std::set<char32_t> missing;
        for (char32_t c : TextRenderer::MissingGlyphs(texts, font, style)) missing.insert(c);
        std::ostringstream list;
        // The cast prints the code point as a number, without padding: é would be listed as U+E9.
        for (char32_t c : missing) list << " U+" << std::hex << std::uppercase << static_cast<uint32_t>(c);
        EXPECT_TRUE(missing.empty()) << file << " lacks" << list.str();
    }
}

// The edition code becomes the suffix of the test name, so codes must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Editions, EditionGlyphs,
                         ::testing::ValuesIn(std::vector<std::string>(Localisation::EditionCodes().begin(),
                                                                      Localisation::EditionCodes().end())),
                         [](const auto& info) { return info.param; });

}  // namespace

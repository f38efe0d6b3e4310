// The shop's skins as the player sees them: every set's pictures and colours load, and an
// answer button drawn with one set differs from the same button drawn with any other.
#include <fstream>

#include "platform/sdl/RenderFixture.h"

namespace {
Json Skins() {
    std::ifstream in(VANTARO_SOURCE_DIR "/content/skins/skins.json");
    // With exceptions off, a missing or malformed file gives a discarded value, which the
    // is_object() check in the test then reports.
    return Json::parse(in, nullptr, false);
}
}  // namespace

TEST_F(RenderFixture, EverySkinDrawsAnAnswerButtonOfItsOwn) {
    Json skins = Skins();
    ASSERT_TRUE(skins.is_object() && skins["order"].is_array());
    ASSERT_EQ(skins["order"].size(), 7u);

    GameObject* button = Place("Answer", {40, 800, 1000, 140});
    Image* image = AddImage(button, nullptr);
    Text* label = AddText(Place("Text", {80, 810, 920, 120}, button), "B: Michelangelo");
    // One button and one label serve all the skins; the loop changes only the picture and the text
    // colour, so any difference between drawings comes from the skin.
    w.Wake(button);

    std::vector<std::pair<std::string, std::vector<Uint32>>> drawn;
    for (const auto& name : skins["order"]) {
        const Json& skin = skins["skins"][name.get<std::string>()];
        ASSERT_EQ(skin["pictures"].size(), 13u) << name;
        ASSERT_EQ(skin["colors"].size(), 9u) << name;
        for (const auto& [role, path] : skin["pictures"].items()) {
            // Every picture of the set is loaded, though only the answer button's is drawn, so a
            // wrong path for another role is found too.
            auto sprite = Resources::LoadSprite(path.get<std::string>());
            ASSERT_NE(sprite, nullptr) << name << " " << role;
            EXPECT_GT(sprite->width, 0) << name << " " << role;
        }
        for (const auto& [role, hex] : skin["colors"].items()) {
            Color c;
            EXPECT_TRUE(Color::FromHex(hex.get<std::string>(), c)) << name << " " << role;
        }
        image->sprite = Resources::LoadSprite(skin["pictures"]["AnswerButtonImage"].get<std::string>());
        Color::FromHex(skin["colors"]["TextColor"].get<std::string>(), label->color);
        Frame();
        // Guards the comparison below: a button drawn almost black would also differ from the
        // others, but has too few pixels above this brightness.
        EXPECT_GT(Count({40, 800, 1000, 140}, [](Rgb c) { return c.r + c.g + c.b > 30; }), 5000) << name;
        drawn.emplace_back(name.get<std::string>(), Pixels());
    }
    // Each pair once: seven skins make 21 comparisons of whole frames.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i].second, drawn[j].second)
                << drawn[i].first << " and " << drawn[j].first << " look the same";
}

/*
 * Checks that a localised image loads the sprite whose name is its key prefix plus the edition
 * code, and that it ignores the language event once disabled.
 */
#include "menu/LocalizeImage.h"

#include <gtest/gtest.h>

#include "menu/Localisation.h"
#include "platform/engine/UI.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

TEST(LocalizeImageTest, ShowsTheSpriteAtItsPrefixFollowedByTheEditionCode) {
    for (const char* code : {"DE", "VI"}) {
        TestWorld w;
        PlayerPrefs::SetString("language", code);
        w.Make("L")->AddComponent<Localisation>();
        auto* o = w.Make("Flag");
        // Inactive while it is put together, so the prefix is in place before activation links the
        // image and the first frame loads the sprite.
        o->SetActive(false);
        auto* image = o->AddComponent<Image>();
        auto* li = o->AddComponent<LocalizeImage>();
        li->localisationKey = "FlagIcons/";
        o->SetActive(true);
        EXPECT_EQ(li->localizableImage, image);
        w.Frames(1);
        ASSERT_NE(image->sprite, nullptr) << code;
        EXPECT_EQ(image->sprite->name, code);
        EXPECT_GT(image->sprite->width, 0) << code;

        // Disabled, it no longer follows the event.
        li->setEnabled(false);
        image->sprite.reset();
        Localisation::LangChange.Raise();
        EXPECT_EQ(image->sprite, nullptr) << code;
    }
}

}  // namespace

/*
 * Plays a scripted run through the menu and one classic game and writes numbered pictures under
 * the data folder along the way. Awake fills in the scene references, Start launches the key
 * watcher and the first tour, and Update launches a further tour once the previous one has
 * released scriptisBusy. The tour picks its entry of langs by langNo and moves langNo on when it
 * ends.
 */
#include "tools/HiResScreenShots.h"

#include <filesystem>

#include "menu/Localisation.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/World.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"

VANTARO_COMPONENT(HiResScreenShots) {
    t.Field("resWidth", &HiResScreenShots::resWidth);
    t.Field("resHeight", &HiResScreenShots::resHeight);
    t.Field("menuScr", &HiResScreenShots::menuScr);
    t.Field("menuUiScr", &HiResScreenShots::menuUiScr);
    t.Field("gameScr", &HiResScreenShots::gameScr);
    t.Field("gameUiScr", &HiResScreenShots::gameUiScr);
    t.Field("takeHiResShot", &HiResScreenShots::takeHiResShot);
    t.Field("langNo", &HiResScreenShots::langNo);
    t.Field("scriptisBusy", &HiResScreenShots::scriptisBusy);
    t.Field("langs", &HiResScreenShots::langs);
    t.StaticOp("ScreenShotName", &HiResScreenShots::ScreenShotName);
    t.Op("TakeHiResShot", &HiResScreenShots::TakeHiResShot);
}

namespace fs = std::filesystem;

// The size takes no part in the name: language "VI" and number 3 give "screen_VI_3.png". Two
// pictures with the same language and number share one path.
std::string HiResScreenShots::ScreenShotName(int /*width*/, int /*height*/, int screenNo) {
    const std::string lang = Localisation::_instance ? Localisation::_instance->curLang : std::string();
    return Application::persistentDataPath() + "/screenshots/screen_" + lang + "_" + std::to_string(screenNo) + ".png";
}

void HiResScreenShots::TakeHiResShot(int screenNo) {
    const std::string path = ScreenShotName(0, 0, screenNo);
    std::error_code ec;
    // A folder that is already there leaves ec clear. If ec is set, the test below stops before
    // Capture, and the message comes from ec instead of error.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string error;
    // A failed picture is told and the tour goes on.
    if (ec || !ScreenCapture::Capture(path, resWidth, resHeight, true, error)) {
        Debug::LogError("Screenshot " + path + " failed: " + (ec ? ec.message() : error));
        return;
    }
    Debug::Log("Took screenshot to: " + path);
}

void HiResScreenShots::Awake() {
    // Placed in a scene without its references, it finds the scene's own.
    World& w = World::Current();
    // Only null references are looked up, so one set beforehand is kept. The tour refuses to run
    // while any of the four is null.
    if (!menuScr) menuScr = w.FindObjectOfType<MainMenu>(true);
    if (!menuUiScr) menuUiScr = w.FindObjectOfType<MenuUI>(true);
    if (!gameScr) gameScr = w.FindObjectOfType<GameLogic>(true);
    if (!gameUiScr) gameUiScr = w.FindObjectOfType<GameUI>(true);
}

void HiResScreenShots::Start() {
    // Replaces whatever list the field held. The first tour is launched here and not by Update,
    // which is held back by scriptisBusy starting as true.
    langs = {"VI"};
    StartCoroutine(WatchKey());
    StartCoroutine(MakeScreensWithLang(langs[static_cast<size_t>(langNo)]));
}

void HiResScreenShots::Update() {
    if (scriptisBusy || langNo < 0 || static_cast<size_t>(langNo) >= langs.size()) return;
    // Set before the launch, or the next frame would start a second tour over the running one.
    scriptisBusy = true;
    StartCoroutine(MakeScreensWithLang(langs[static_cast<size_t>(langNo)]));
}

Routine HiResScreenShots::WatchKey() {
    // Routines run after the frame's updates: the picture shows what this frame changed.
    while (true) {
        if (Input::GetKeyDown("k") || takeHiResShot) {
            // Uses number 1, the same as the tour's first picture, so both go to the same path.
            TakeHiResShot(1);
            takeHiResShot = false;
        }
        // Hands control back once per frame; without it the loop would never return.
        co_await NextFrame{};
    }
}

// The tour does not switch the language: the pictures carry the current one.
Routine HiResScreenShots::MakeScreensWithLang(std::string /*lang*/) {
    if (!menuScr || !menuUiScr || !gameScr || !gameUiScr) {
        Debug::LogError("HiResScreenShots needs the scene's MainMenu, MenuUI, GameLogic and GameUI");
        // Leaves scriptisBusy as it was, normally true, so Update does not retry and log this
        // every frame.
        co_return;
    }
    menuUiScr->ShowGameModsWindow(true);
    co_await WaitForSeconds{1};
    TakeHiResShot(1);
    menuScr->ChooseGameMode("classic");
    co_await WaitForSeconds{4};
    TakeHiResShot(2);
    co_await WaitForSeconds{1};
    gameScr->UseHintCall();
    co_await WaitForSeconds{3};
    TakeHiResShot(3);
    co_await WaitForSeconds{1};
    gameUiScr->HideCall();
    co_await WaitForSeconds{0.5f};
    gameScr->UseHintZal();
    co_await WaitForSeconds{4};
    TakeHiResShot(4);
    co_await WaitForSeconds{1};
    gameUiScr->HideZal();
    co_await WaitForSeconds{0.5f};
    gameScr->UseHintSecondChance();
    co_await WaitForSeconds{0.5f};
    const int right = gameScr->correctAnswer;
    // Picks a wrong answer to use up the second chance: 1 when the right one is 2, otherwise 2, so
    // a right answer of 4 also gives 2. A number outside 1 to 4 skips the wrong try.
    if (right >= 1 && right <= 4) gameScr->ChooseAnswer(right == 2 ? 1 : 2);
    co_await WaitForSeconds{2};
    gameScr->ChooseAnswer(gameScr->correctAnswer);
    co_await WaitForSeconds{1.01f};
    TakeHiResShot(5);
    co_await WaitForSeconds{3};
    TakeHiResShot(6);
    co_await WaitForSeconds{1};
    gameScr->TakeMoney();
    co_await WaitForSeconds{4};
    gameUiScr->GoMenu();
    co_await WaitForSeconds{1};
    // Moved on before the flag is released, so Update starts the next language and not the same
    // one. After the last entry the flag stays set and no further tour starts.
    langNo += 1;
    if (static_cast<size_t>(langNo) < langs.size()) scriptisBusy = false;
    else Debug::Log("==========THE END=============");
}

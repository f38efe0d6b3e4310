#pragma once
// The store pictures: a scripted tour of a classic game (two lifelines, a second chance, the
// money taken) with six pictures on the way, and a picture whenever "k" is pressed.
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class MainMenu;
class MenuUI;
class GameLogic;
class GameUI;

class HiResScreenShots : public Component {
public:
    int resWidth = 2550;
    int resHeight = 3300;
    MainMenu* menuScr = nullptr;
    MenuUI* menuUiScr = nullptr;
    GameLogic* gameScr = nullptr;
    GameUI* gameUiScr = nullptr;
    bool takeHiResShot = false;
    int langNo = 0;
    bool scriptisBusy = true;
    std::vector<std::string> langs;

    static std::string ScreenShotName(int width, int height, int screenNo);
    void TakeHiResShot(int screenNo);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine MakeScreensWithLang(std::string lang);
    Routine WatchKey();
};

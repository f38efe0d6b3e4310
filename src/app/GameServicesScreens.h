#pragma once
// The hub platform's own screens, drawn from engine widgets on a layer above the scene: a
// leaderboard (the board's name, its top rows and the player's own row) with, for "every
// board", a list of the boards to pick first; and the achievements with their progress.
// Everything on them comes from the hub; names of boards and achievements from its catalogue.
#include <string>

class GameServicesClient;

class GameServicesScreens {
public:
    // The client's screen hooks open these screens from now on.
    static void Attach(GameServicesClient& client);

    static void ShowLeaderboard(GameServicesClient& client, const std::string& boardId);
    static void ShowAchievements(GameServicesClient& client);
    // Closes whichever screen is open.
    static void Close();

    // The layer's root object, found by this name in the world.
    static constexpr const char* kRootName = "GameServicesScreen";
    static constexpr int kTopRows = 10;
};

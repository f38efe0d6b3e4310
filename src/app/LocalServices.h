#pragma once
// The game's way to the hub: the real client, and the hub started in-process when the
// configured address is on this machine and nothing listens there. One mechanism serves
// every face of the services program that the game may need to start for itself.
#include <string>

#include "platform/engine/Settings.h"

// Starts the services in this process, listening at `address` (a loopback HOST:PORT), with
// their data in the user's services folder: shared by every game of this user, so two games
// on one machine play over one set of boards.
// True when they listen there now, or another process won the race to bind and does.
bool StartLocalServices(const std::string& address);
// Stops the in-process services, if any were started.
void StopLocalServices();

// Installs the real game-services client for the hubAddress setting and starts signing in.
void InstallGameServicesClient(const Settings& settings);

// The command groups of qvtool; each registers its sub-commands on the main command line.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qv::qvtool {

// "cipher encrypt" and "cipher decrypt": standard input to standard output.
void RegisterCipherCommands(CLI::App& app);
// "prefs ...": the player's preference store.
void RegisterPrefsCommands(CLI::App& app);
// "levels check": the level templates; "bot": the bot on them.
void RegisterLevelsCommands(CLI::App& app);
void RegisterBotCommands(CLI::App& app);
// The committed level templates' folder.
std::string DefaultLevelDir();
// "loadtest": concurrent players against a game server.
void RegisterLoadTestCommands(CLI::App& app);
// "notifications list": the desktop notifications of a data folder.
void RegisterNotificationsCommands(CLI::App& app);

}  // namespace qv::qvtool

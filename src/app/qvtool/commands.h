// The command groups of qvtool; each registers its sub-commands on the main command line.
#pragma once

namespace CLI {
class App;
}

namespace qv::qvtool {

// "cipher encrypt" and "cipher decrypt": standard input to standard output.
void RegisterCipherCommands(CLI::App& app);
// "prefs ...": the player's preference store.
void RegisterPrefsCommands(CLI::App& app);
// "loadtest": concurrent players against a game server.
void RegisterLoadTestCommands(CLI::App& app);

}  // namespace qv::qvtool

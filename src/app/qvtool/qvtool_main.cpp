// qvtool: the studio's command line. Command groups register themselves; results go to standard
// output, log lines and messages to standard error.
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/qvtool/commands.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
  // Standard output carries the commands' results only.
  spdlog::set_default_logger(spdlog::stderr_color_mt("qvtool"));
  qv::log::SetConsoleLevel(qv::log::Level::Warn);

  CLI::App app{"Quorvel studio tool"};
  app.require_subcommand(1);
  qv::qvtool::RegisterCipherCommands(app);
  qv::qvtool::RegisterPrefsCommands(app);
  qv::qvtool::RegisterLevelsCommands(app);
  qv::qvtool::RegisterBotCommands(app);
  qv::qvtool::RegisterLoadTestCommands(app);
  qv::qvtool::RegisterNotificationsCommands(app);

  app.footer("Exit codes: 0 done, 1 the operation failed (a store that cannot be read or written, the game\n"
             "running on the data folder), 2 a usage error (unknown command or option, a value that does not fit).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // a command's own result, its message already written
  } catch (const CLI::ParseError& e) {
    // CLI11 has its own code for each kind of usage error; ours is one code for all of them.
    return app.exit(e) == 0 ? 0 : 2;
  }
  return 0;
}

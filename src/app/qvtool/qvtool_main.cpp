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
  qv::qvtool::RegisterLoadTestCommands(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return 0;
}

// Runs a built program through the shell for tests of command lines: exit code, standard output and
// standard error (kept in files of a scratch folder).
#pragma once

#include <filesystem>
#include <string>

namespace qv {

struct ToolRun {
  int exitCode = -1;  // -1 when the program did not exit on its own
  std::string out, err;
};

// `program args` with standard input from `input`, run in the shell; `env` goes before the command.
ToolRun RunTool(const std::string& program, const std::string& args, const std::string& input,
                const std::filesystem::path& scratch, const std::string& env = "");

// Every byte of a file, or empty.
std::string ReadAllOf(const std::filesystem::path& p);

}  // namespace qv

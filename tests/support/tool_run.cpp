/*
 * Redirects a shell command's three standard streams to fixed file names in the scratch folder and
 * reads two back, so runs sharing a folder overwrite each other's files.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

namespace qv {

std::string ReadAllOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun RunTool(const std::string& program, const std::string& args, const std::string& input,
                const std::filesystem::path& scratch, const std::string& env) {
  // The temporary stream closes at the end of this statement, so the input is written out before
  // the shell opens it.
  std::ofstream(scratch / "in", std::ios::binary) << input;
  const std::string cmd = fmt::format("{} '{}' {} < '{}' > '{}' 2> '{}'", env, program, args, (scratch / "in").string(),
                                      (scratch / "out").string(), (scratch / "err").string());
  const int status = std::system(cmd.c_str());
  ToolRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAllOf(scratch / "out");
  r.err = ReadAllOf(scratch / "err");
  return r;
}

}  // namespace qv

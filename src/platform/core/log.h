// Diagnostic log lines "Class:Operation => value", with a ring of recent lines tests can read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace qv::log {

enum class Level { Debug, Info, Warn, Error };

void Write(Level level, std::string_view line);
inline void Debug(std::string_view s) { Write(Level::Debug, s); }
inline void Info(std::string_view s) { Write(Level::Info, s); }
inline void Warn(std::string_view s) { Write(Level::Warn, s); }
inline void Error(std::string_view s) { Write(Level::Error, s); }

template <class... A>
void Infof(fmt::format_string<A...> f, A&&... a) { Info(fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Warnf(fmt::format_string<A...> f, A&&... a) { Warn(fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Errorf(fmt::format_string<A...> f, A&&... a) { Error(fmt::format(f, std::forward<A>(a)...)); }

// The most recent lines (oldest first), for tests and the automation dump.
std::vector<std::string> Recent();
void ClearRecent();
bool RecentContains(std::string_view needle);
// Lines below this level are dropped from the console (all still reach the ring).
void SetConsoleLevel(Level level);

}  // namespace qv::log

// Cost of a write-through save of the player record and of loading a 200-level record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/core/log.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "state/app_default.h"
#include "state/game_helper.h"
#include "state/string_cipher.h"

namespace {

void Quiet(qv::GameHelperHooks& h) {
  qv::log::SetConsoleLevel(qv::log::Level::Error);
  h.getOrKeepNativeId = [](const std::string&, const std::string& c) { return c; };
  h.deviceFacts = [] {
    qv::DeviceFacts f;
    f.appVersion = "1.2";
    return f;
  };
}

// SaveMyData: JSON, encipher, store and flush, on the memory store (no disk).
void BM_SaveMyDataMemory(benchmark::State& state) {
  Quiet(qv::GameHelper::Hooks());
  qv::GameHelper::UseStore(std::make_shared<qv::MemoryPrefStore>());
  qv::GameHelper::InitializeMyData();
  for (auto _ : state) qv::GameHelper::SaveMyData("bench");
}
BENCHMARK(BM_SaveMyDataMemory);

// The same on the SQLite store, where flush commits to disk.
void BM_SaveMyDataSqlite(benchmark::State& state) {
  Quiet(qv::GameHelper::Hooks());
  const auto dir = std::filesystem::temp_directory_path() / "qv_state_bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  qv::GameHelper::UseStore(std::make_shared<qv::SqlitePrefStore>(dir / "prefs.sqlite3"));
  qv::GameHelper::InitializeMyData();
  for (auto _ : state) qv::GameHelper::SaveMyData("bench");
  qv::GameHelper::UseStore(std::make_shared<qv::MemoryPrefStore>());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveMyDataSqlite)->Unit(benchmark::kMicrosecond);

// Deciphering and parsing a stored Levels record of 200 levels.
void BM_LoadLevels200(benchmark::State& state) {
  qv::log::SetConsoleLevel(qv::log::Level::Error);
  qv::AppDefault::Levels levels;
  for (int i = 1; i <= 200; ++i) levels.all_levels.push_back({i, i % 4, i % 7, i % 3, i % 5, i % 2, i % 2 == 0});
  const std::string stored = qv::StringCipher::EncryptString(levels.ToJsonText()).value();
  state.counters["stored_bytes"] = static_cast<double>(stored.size());
  for (auto _ : state) {
    const qv::CipherResult plain = qv::StringCipher::DecryptString(stored);
    qv::AppDefault::Levels back;
    back.FromJsonText(plain.value());
    benchmark::DoNotOptimize(back.all_levels.data());
  }
}
BENCHMARK(BM_LoadLevels200)->Unit(benchmark::kMicrosecond);

}  // namespace

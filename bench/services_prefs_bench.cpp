// Cost of one durable preference write (set, then flush), as the game does on every change.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/sqlite_pref_store.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "qv-prefs-bench-XXXXXX").string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path();
}

void BM_DurableIntWrite(benchmark::State& state) {
  const fs::path dir = MakeTempDir();
  {
    qv::SqlitePrefStore store(dir / "prefs.sqlite3");
    int64_t n = 0;
    for (auto _ : state) {
      store.SetInt("QvCoins", ++n);
      store.Flush();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_DurableIntWrite)->Unit(benchmark::kMicrosecond);

// A whole enciphered record, about the size of the player record.
void BM_DurableRecordWrite(benchmark::State& state) {
  const fs::path dir = MakeTempDir();
  {
    qv::SqlitePrefStore store(dir / "prefs.sqlite3");
    std::string record(static_cast<size_t>(state.range(0)), 'Q');
    for (auto _ : state) {
      record[record.size() / 2]++;
      store.SetString("QvMyData", record);
      store.Flush();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_DurableRecordWrite)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

}  // namespace

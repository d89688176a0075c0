// The persistent store as the game uses it: ~20 keys (coins, level, sound, a few levels and
// products), written one durable Set at a time, read far more often. A durable Set appends one
// checksummed record and flushes it once, so its cost is the disk's: run with TMPDIR on the
// device that will hold the real store to measure that device. Beside it, the same workload on
// SQLite in WAL mode with synchronous=FULL (Debian's libsqlite3, linked here for the
// comparison only), and the headless runner's dump of a store with many keys.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/sprayfair/runner.h"
#include "platform/core/scene.h"
#include "platform/store/file_store.h"
#include "platform/store/store.h"

#if defined(SF_HAVE_SQLITE)
#include <sqlite3.h>
#endif

namespace {

namespace fs = std::filesystem;

struct BenchFolder {
  fs::path path;
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "sf-store-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void FillLikeTheGame(sf::Store& s) {
  s.SetInt("Coin", 1250);
  s.SetInt("LevelId", 7);
  s.SetInt("FirstLevel", 1);
  s.SetInt("SoundMute", 1);
  s.SetInt("isFeedbackScene", 0);
  s.SetFloat("Radius", 0.35f);
  s.SetFloat("Hard", 0.8f);
  for (int k = 1; k <= 8; ++k) s.SetInt("Level" + std::to_string(k), 1);
  for (const char* p : {"Brick", "Wood", "Tiles", "Grass", "Marble"}) {
    s.SetInt(std::string("sell") + p, 0);
  }
}

void BM_FileStoreSetIntDurable(benchmark::State& state) {
  BenchFolder folder;
  auto store = sf::FileStore::Open(folder.path, nullptr);
  FillLikeTheGame(*store);
  int32_t coins = 0;
  for (auto _ : state) store->SetInt("Coin", ++coins);  // a new value each time: a real write
  state.counters["keys"] = static_cast<double>(store->Entries().size());
}
BENCHMARK(BM_FileStoreSetIntDurable)->Unit(benchmark::kMicrosecond)->UseRealTime();

#if defined(SF_HAVE_SQLITE)
// The same 20 keys in one table, one durable UPSERT per Set, as a SQLite-backed store would do.
void BM_SqliteWalFullSetInt(benchmark::State& state) {
  BenchFolder folder;
  sqlite3* db = nullptr;
  if (sqlite3_open((folder.path / "store.db").c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open failed");
    return;
  }
  auto exec = [&](const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  exec("CREATE TABLE kv (key TEXT PRIMARY KEY, isFloat INTEGER, i INTEGER, f REAL)");
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO kv (key, isFloat, i, f) VALUES (?1, 0, ?2, 0) "
                     "ON CONFLICT(key) DO UPDATE SET isFloat = 0, i = ?2, f = 0",
                     -1, &put, nullptr);
  auto set = [&](const std::string& key, int32_t v) {
    sqlite3_bind_text(put, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put, 2, v);
    sqlite3_step(put);
    sqlite3_reset(put);
  };
  for (int k = 0; k < 20; ++k) set("key" + std::to_string(k), k);
  int32_t coins = 0;
  for (auto _ : state) set("Coin", ++coins);
  sqlite3_finalize(put);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteWalFullSetInt)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

void BM_FileStoreGetInt(benchmark::State& state) {
  BenchFolder folder;
  auto store = sf::FileStore::Open(folder.path, nullptr);
  FillLikeTheGame(*store);
  const std::string key = "Level5";
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_FileStoreGetInt);

void BM_MemoryStoreGetInt(benchmark::State& state) {
  sf::MemoryStore store;
  FillLikeTheGame(store);
  const std::string key = "Level5";
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(key));
}
BENCHMARK(BM_MemoryStoreGetInt);

// A dump of a store with N keys through the runner: the cost must grow with N, not N^2.
void BM_RunnerDumpStore(benchmark::State& state) {
  sf::MemoryStore store;
  for (int64_t k = 0; k < state.range(0); ++k) store.SetInt("key" + std::to_string(k), static_cast<int32_t>(k));
  sf::RunnerOptions options;
  options.scenes = {{"empty", [](sf::Scene&) {}}};
  options.store = &store;
  for (auto _ : state) {
    sf::Runner runner(options);
    std::istringstream script("dump\n");
    std::ostringstream out, err;
    runner.Run(script, out, err);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunnerDumpStore)->RangeMultiplier(8)->Range(5000, 320000)->Unit(benchmark::kMillisecond)->Complexity();

// Opening (reading and checking) a store file of N keys.
void BM_FileStoreOpen(benchmark::State& state) {
  BenchFolder folder;
  {
    sf::StoreTable table;
    for (int64_t k = 0; k < state.range(0); ++k) table.Put("key" + std::to_string(k), {false, static_cast<int32_t>(k), 0});
    std::ofstream(folder.path / sf::store_file::kFileName, std::ios::binary) << sf::store_file::Encode(table);
  }
  for (auto _ : state) benchmark::DoNotOptimize(sf::FileStore::Open(folder.path, nullptr)->Entries().size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FileStoreOpen)->RangeMultiplier(8)->Range(5000, 320000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// The persistent store as the game uses it: ~20 keys (coins, level, sound, a few levels and
// products), written one durable Set at a time, read far more often. A durable Set is a whole
// file rewrite with two fsyncs, so its cost is the disk's: run with TMPDIR on the device that
// will hold the real store to measure that device.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/store.h"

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
BENCHMARK(BM_FileStoreSetIntDurable)->Unit(benchmark::kMicrosecond);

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

}  // namespace

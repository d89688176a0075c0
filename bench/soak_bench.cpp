// Soak: 1,000 level plays in a row in one headless game (the shipped levels in build order,
// round and round, each played by touch to its win and left by the win panel's button), with
// the process's resident memory sampled between plays. Flat memory means the figures after
// 100 and after 1,000 plays are the same within the allocator's noise.
//
//   build/release/sf_bench --benchmark_filter=Soak
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/store/store.h"
#include "tests/e2e/road_plan.h"

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program holds from the heap (small blocks and large ones the allocator mapped for
// it), not what the allocator keeps of it: when resident memory grows and this does not, the
// growth is the allocator's, not ours.
long HeapInUseKiB() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#else
  return 0;
#endif
}

// The runner reads its script line by line; this feed hands it one level play at a time and
// samples memory each time the previous play has run.
class PlayFeed : public std::streambuf {
 public:
  PlayFeed(std::vector<sfroad::LevelPlan> plans, int plays) : plans_(std::move(plans)), plays_(plays) {}
  std::vector<long> resident;  // after 0, 1, 2, ... plays
  std::vector<long> heap;      // the same, the heap in use

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (done_ > plays_) return traits_type::eof();
    resident.push_back(ResidentKiB());
    heap.push_back(HeapInUseKiB());
    if (done_ == plays_) {
      ++done_;
      return traits_type::eof();
    }
    const sfroad::LevelPlan& l = plans_[static_cast<size_t>(done_) % plans_.size()];
    // The first play waits for the boot scene to load the first level.
    chunk_ = (done_ == 0 ? "frames 2\n" : "") + l.script + sfroad::kWinAndGoOn + sfroad::kNext;
    ++done_;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<sfroad::LevelPlan> plans_;
  int plays_, done_ = 0;
  std::string chunk_;
};

void BM_SoakThousandLevelPlays(benchmark::State& state) {
  const int plays = static_cast<int>(state.range(0));
  for (auto _ : state) {
    sf::MemoryStore store;
    sf::RunnerOptions options;
    options.content = SF_SOURCE_DIR "/content";
    options.store = &store;
    options.scriptName = "soak";
    std::vector<sfroad::LevelPlan> plans = sfroad::Plans(options.content);
    if (plans.empty()) {
      state.SkipWithError("no level scenes in the build list");
      return;
    }
    const size_t levels = plans.size();
    PlayFeed feed(std::move(plans), plays);
    std::istream script(&feed);
    std::ostringstream out, err;
    sf::Runner runner(std::move(options));
    if (runner.Run(script, out, err) != sf::kRunOk) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    const std::vector<long>& r = feed.resident;
    state.counters["plays"] = static_cast<double>(r.size() - 1);
    state.counters["coins"] = store.GetInt("Coin");
    state.counters["rss_kib_after_100"] = static_cast<double>(r[std::min<size_t>(100, r.size() - 1)]);
    state.counters["rss_kib_after_500"] = static_cast<double>(r[std::min<size_t>(500, r.size() - 1)]);
    state.counters["rss_kib_after_all"] = static_cast<double>(r.back());
    state.counters["rss_kib_peak"] = static_cast<double>(*std::max_element(r.begin(), r.end()));
    // The heap between plays depends on the level just left, so it is compared at the ends of
    // whole rounds of the road: after the first, the lowest and highest of the later ones, the last.
    const std::vector<long>& h = feed.heap;
    std::vector<long> rounds;
    for (size_t at = levels; at < h.size(); at += levels) rounds.push_back(h[at]);
    if (!rounds.empty()) {
      state.counters["heap_kib_round_1"] = static_cast<double>(rounds.front());
      state.counters["heap_kib_round_last"] = static_cast<double>(rounds.back());
      if (rounds.size() > 1) {
        state.counters["heap_kib_rounds_2_on_min"] = static_cast<double>(*std::min_element(rounds.begin() + 1, rounds.end()));
        state.counters["heap_kib_rounds_2_on_max"] = static_cast<double>(*std::max_element(rounds.begin() + 1, rounds.end()));
      }
    }
  }
}
BENCHMARK(BM_SoakThousandLevelPlays)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Peak memory of a whole play of the road: the headless game (the `sprayfair` built beside
// this program) plays every level of the build list by touch to its win, in one process from
// a fresh store, and its peak resident memory is read from the kernel when it ends. The
// content grows by levels, so the figure must stay that of one level, not of the road.
//
//   build/release/sf_bench --benchmark_filter=RoadPeakMemory
//   SF_ROAD_SCRIPT=road.txt ...   also keeps the script (tests/desktop/measure.sh plays it in
//                                 the window with --autoplay)
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e/road_plan.h"

namespace {

std::string RoadScript(const std::filesystem::path& content) {
  std::string script = "frames 2\n";
  for (const sfroad::LevelPlan& l : sfroad::Plans(content)) script += l.script + sfroad::kWinAndGoOn + sfroad::kNext;
  return script;
}

void BM_RoadPeakMemory(benchmark::State& state) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path game = self.parent_path() / "sprayfair";
  if (ec || !std::filesystem::exists(game)) {
    state.SkipWithError("no sprayfair beside sf_bench");
    return;
  }
  const std::filesystem::path work = std::filesystem::temp_directory_path() / ("sf_road_memory_" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const char* keep = std::getenv("SF_ROAD_SCRIPT");
  const std::filesystem::path script = keep ? std::filesystem::path(keep) : work / "road.txt";
  std::ofstream(script) << RoadScript(SF_SOURCE_DIR "/content");
  long peak = 0;
  for (auto _ : state) {
    const std::filesystem::path store = work / "store";
    std::filesystem::remove_all(store);
    const std::vector<std::string> args = {game.string(), "--headless", "--content", SF_SOURCE_DIR "/content",
                                           "--store", store.string(), "--script", script.string()};
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      // The dumps and shots of the script are not wanted here.
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the headless road did not run to its end");
      break;
    }
    peak = usage.ru_maxrss;  // KiB on Linux
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
  std::filesystem::remove_all(work, ec);
}
BENCHMARK(BM_RoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

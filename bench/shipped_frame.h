#pragma once
// The shipped game for frame benchmarks: played headless by a runner script on an in-memory
// store at the benchmark's screen size (its first two arguments), with a renderer over the
// same content that has drawn one frame already (glyphs and meshes made once, as in the
// first frame of play).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"

namespace sf {

class ShippedFrame {
 public:
  // Marks the benchmark skipped, and `ok()` false, when the script fails.
  ShippedFrame(benchmark::State& state, const std::string& script) {
    RunnerOptions options;
    options.content = folder_;
    options.store = &store_;
    options.width = static_cast<int>(state.range(0));
    options.height = static_cast<int>(state.range(1));
    runner_ = std::make_unique<Runner>(std::move(options));
    std::istringstream in(script);
    std::ostringstream out, err;
    if (runner_->Run(in, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    std::vector<ContentFault> faults;
    content_ = Content::Open(folder_, faults);
    renderer_ = std::make_unique<Renderer>(ContentRenderAssets(*content_));
    renderer_->Render(engine(), frame);
  }

  bool ok() const { return renderer_ != nullptr; }
  Engine& engine() { return *runner_->engine(); }
  Content& content() { return *content_; }
  Renderer& renderer() { return *renderer_; }
  Texture frame;

 private:
  const std::filesystem::path folder_ = std::filesystem::path(SF_SOURCE_DIR) / "content";
  MemoryStore store_;
  std::unique_ptr<Runner> runner_;
  std::unique_ptr<Content> content_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace sf

// Drawing a frame of the bidding screen with the rewarded advert over it, against the same
// frame without it, and the advert's overlay (the game dimmed, its panel and texts) drawn on
// its own: what an advert adds to a frame while it shows.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "bench/shipped_frame.h"
#include "platform/ads/ads.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/font.h"
#include "tests/render/golden_scenes.h"

namespace sf {
namespace {

void BiddingFrame(benchmark::State& state, bool advert) {
  // The house on sale, at its last offer; with the advert, its best-offer advert showing (the
  // service waits for the script, so it stays up).
  std::string script = "ads manual\n" + sfgolden::kOpened + "ads load\nads load\n" +
                       "click Canvas/Intro/Start\nframes 1\ncall Canvas UIManager.SliderUp\n"
                       "call Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\nseconds 1.5\n"
                       "call Canvas UIManager.SliderFull\nseconds 3\nads load\nads load\nads load\n";
  for (int i = 0; i < 4; ++i) script += "click Canvas/Bid/Panel/Remaining/Next\n";
  if (advert) script += "click Canvas/Bid/Panel/Remaining/Best\n";
  script += "frames 1\n";
  ShippedFrame game(state, script);
  if (!game.ok()) return;
  Engine& engine = game.engine();
  if (advert && !engine.activeScene()->Find("AdOverlay")) {
    state.SkipWithError("the advert is not showing");
    return;
  }
  Renderer& renderer = game.renderer();
  Texture& frame = game.frame;
  if (state.range(2) == 1) {
    // The overlay's drawing on its own, over the frame drawn once.
    const AdOverlay& overlay = *engine.activeScene()->Find("AdOverlay")->GetComponent<AdOverlay>();
    std::optional<std::string> bytes = ContentRenderAssets(game.content()).file(Renderer::kFontPath);
    std::unique_ptr<Font> font = bytes ? Font::FromBytes(std::move(*bytes), Renderer::kFontPath) : nullptr;
    FrameView view = FrameView::Of(frame);
    for (auto _ : state) {
      DrawAdOverlay(view, font.get(), overlay);
      benchmark::DoNotOptimize(frame.data());
    }
    return;
  }
  for (auto _ : state) {
    renderer.Render(engine, frame);
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_BiddingFrame(benchmark::State& state) { BiddingFrame(state, false); }
void BM_BiddingFrameWithAdvert(benchmark::State& state) { BiddingFrame(state, true); }
// Width, height, and 1 for the overlay's drawing alone.
BENCHMARK(BM_BiddingFrame)->Args({540, 960, 0})->Args({1080, 1920, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiddingFrameWithAdvert)
    ->Args({540, 960, 0})
    ->Args({1080, 1920, 0})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf

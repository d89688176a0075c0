// A frame drawn by regions (only where it differs from the last one) must be the frame drawn
// whole, byte for byte. Two renderers watch the same game: one draws every frame whole, the
// other by regions into the frame it drew last; after every frame the two are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/core/scene.h"
#include "platform/paint/fill_in.h"
#include "platform/paint/painting.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"
#include "tests/e2e/play_fixture.h"
#include "tests/e2e/road_plan.h"

namespace {

struct FrameLog {
  int64_t pixels = 0;  // drawn by regions
  bool full = false;
};

// Draws every frame both ways; notes the first frame that differs.
struct TwoWays {
  std::unique_ptr<sf::Content> content;
  std::unique_ptr<sf::Renderer> whole, regions;
  sf::Texture wholeFrame, regionFrame;
  std::vector<FrameLog> frames;
  std::string firstDifference;
  std::vector<std::string> scenes;  // each scene drawn, in order

  void Open(const std::filesystem::path& folder) {
    std::vector<sf::ContentFault> faults;
    content = sf::Content::Open(folder, faults);
    ASSERT_TRUE(content);
    ASSERT_TRUE(faults.empty());
    whole = std::make_unique<sf::Renderer>(sf::ContentRenderAssets(*content));
    regions = std::make_unique<sf::Renderer>(sf::ContentRenderAssets(*content));
    whole->SetAlwaysFull(true);
  }

  void Draw(sf::Engine& engine) {
    whole->Render(engine, wholeFrame);
    const sf::FrameDamage& d = regions->Render(engine, regionFrame);
    frames.push_back({d.pixels, d.full});
    if (const sf::Scene* scene = engine.activeScene(); scene && (scenes.empty() || scenes.back() != scene->name()))
      scenes.push_back(scene->name());
    if (!firstDifference.empty() || wholeFrame == regionFrame) return;
    const int w = wholeFrame.width();
    for (int y = 0; y < wholeFrame.height() && firstDifference.empty(); ++y)
      for (int x = 0; x < w; ++x)
        if (!(wholeFrame.At(x, y) == regionFrame.At(x, y))) {
          std::ostringstream s;
          const sf::Scene* scene = engine.activeScene();
          s << "frame " << engine.frameCount() << " (" << (scene ? scene->name() : "no scene") << ") pixel " << x << ","
            << y << ": " << d.rects.size() << " regions, " << d.pixels << " pixels";
          firstDifference = s.str();
          break;
        }
  }
};

sf::RunnerOptions Options(sf::Store& store, TwoWays& two) {
  sf::RunnerOptions o;
  o.content = sfe2e::kContent;
  o.store = &store;
  o.seed = 20261224;
  o.scriptName = "road";
  o.onEngine = [&two](sf::Engine& engine) { engine.SetAfterFrame([&two](sf::Engine& e) { two.Draw(e); }); };
  return o;
}

// The whole road: every level played to its win by touch (sprays, swipes, the stencil, the
// bidding screen, the coin fly-in, the level changes), drawn both ways at every frame. The
// road is played in stretches of a few levels, each from a saved game at its first level,
// so the stretches run side by side and each stays short under the sanitizers.
constexpr size_t kLevelsAStretch = 4;

class RoadStretch : public ::testing::TestWithParam<size_t> {};

TEST_P(RoadStretch, EveryFrameEqualsTheWholeFrame) {
  const std::vector<sfroad::LevelPlan> plans = sfroad::Plans(sfe2e::kContent);
  const size_t first = GetParam() * kLevelsAStretch;
  if (first >= plans.size()) GTEST_SKIP() << "the road has " << plans.size() << " levels";
  TwoWays two;
  ASSERT_NO_FATAL_FAILURE(two.Open(sfe2e::kContent));
  sf::MemoryStore store;
  // The level numbers follow the plans (the first level is 1).
  store.SetInt("LevelId", static_cast<int32_t>(first + 1));
  std::string script = "frames 2\n";
  for (size_t i = first; i < std::min(plans.size(), first + kLevelsAStretch); ++i)
    script += plans[i].script + sfroad::kWinAndGoOn + sfroad::kNext + "frames 30\n";
  sf::Runner runner(Options(store, two));
  std::istringstream in(script);
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  ASSERT_GT(two.frames.size(), 300u);
  EXPECT_EQ(two.firstDifference, "");
  // The stretch began at its own first level (the boot scene is drawn before it).
  auto level = std::find_if(two.scenes.begin(), two.scenes.end(), [&](const std::string& name) {
    return std::any_of(plans.begin(), plans.end(), [&](const sfroad::LevelPlan& p) { return p.name == name; });
  });
  ASSERT_NE(level, two.scenes.end());
  EXPECT_EQ(*level, plans[first].name);

  // Most frames of a play are far from whole: nothing moves, or the can and the paint
  // under it do.
  size_t partial = 0;
  for (const FrameLog& f : two.frames) partial += !f.full;
  EXPECT_GT(partial, two.frames.size() / 2);
}

// Stretches past the road's end skip; six cover the shipped 24 levels.
INSTANTIATE_TEST_SUITE_P(RegionFrames, RoadStretch, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           return "levels_" + std::to_string(i.param * kLevelsAStretch + 1) + "_to_" +
                                  std::to_string((i.param + 1) * kLevelsAStretch);
                         });

// Scene edits between frames: objects moved, hidden, recoloured, texts changed, pictures
// swapped, the sheet painted and refilled, a scene loaded. Each frame equals the whole one.
TEST(RegionFrames, SceneEditsDrawTheSameAsAWholeFrame) {
  TwoWays two;
  ASSERT_NO_FATAL_FAILURE(two.Open(sfe2e::kContent));
  sf::MemoryStore store;
  sf::RunnerOptions o = Options(store, two);
  sf::Engine* engine = nullptr;
  std::vector<sf::FillIn> fills;
  auto edit = [&](int step) {
    sf::Scene* scene = engine ? engine->activeScene() : nullptr;
    if (!scene) return;
    std::vector<sf::GameObject*> all;
    for (sf::GameObject* root : scene->roots()) {
      std::vector<sf::GameObject*> stack{root};
      while (!stack.empty()) {
        sf::GameObject* g = stack.back();
        stack.pop_back();
        all.push_back(g);
        for (sf::GameObject* c : g->children()) stack.push_back(c);
      }
    }
    if (all.empty()) return;
    // A fixed walk over the objects: each step edits a different one in a different way.
    sf::GameObject* g = all[static_cast<size_t>(step * 7919) % all.size()];
    switch (step % 6) {
      case 0: g->SetLocalPosition(g->localPosition() + sf::Vec3{0.05f * static_cast<float>(step % 5 - 2), 0.03f, 0}); break;
      case 1: g->SetActive(!g->activeSelf()); break;
      case 2:
        if (auto* t = g->GetComponent<sf::Text>()) t->text = "Edit " + std::to_string(step);
        else if (auto* i = g->GetComponent<sf::Image>()) i->color = {0.2f, 0.8f, 0.4f, 1};
        break;
      case 3:
        for (sf::Paintable* p : scene->FindComponents<sf::Paintable>()) {
          sf::PaintBrush b;
          b.color = {0.9f, 0.1f, 0.2f, 1};
          b.radius = 6 + static_cast<float>(step % 9);
          p->surface().StampDab(static_cast<float>(step * 37 % 256), static_cast<float>(step * 53 % 256), b);
        }
        break;
      case 4:
        if (step % 12 == 4) {
          for (sf::Paintable* p : scene->FindComponents<sf::Paintable>()) p->surface().Fill({240, 230, 200, 255});
        } else {
          // A part of the sheet filled in over a few frames, as a step's end does.
          for (sf::Paintable* p : scene->FindComponents<sf::Paintable>()) {
            sf::PaintSurface& sheet = p->surface();
            sf::Texture disc(64, 64);
            for (int y = 0; y < 64; ++y)
              for (int x = 0; x < 64; ++x)
                if ((x - 32) * (x - 32) + (y - 20 - step % 20) * (y - 20 - step % 20) < 300) disc.Set(x, y, {255, 255, 255, 255});
            fills.emplace_back(sheet, sf::MaskAllowance(disc, sheet.texture().width(), sheet.texture().height()),
                               sf::Rgba8{20, 90, 200, 255}, 8, 0.1f);
          }
        }
        break;
      case 5:
        if (auto* s = g->GetComponent<sf::Slider>()) s->value = static_cast<float>(step % 10) / 10;
        g->SetLocalScale(g->localScale() * 1.02f);
        break;
    }
  };
  int step = 0;
  o.onEngine = [&](sf::Engine& e) {
    engine = &e;
    e.SetAfterFrame([&](sf::Engine& en) {
      two.Draw(en);
      edit(step++);
      for (sf::FillIn& f : fills)
        for (sf::Paintable* p : en.activeScene()->FindComponents<sf::Paintable>()) f.Advance(p->surface(), 1.0f / 60);
    });
  };
  const sfroad::LevelPlan first = sfroad::Plans(sfe2e::kContent).at(0);
  sf::Runner runner(std::move(o));
  std::istringstream in("frames 40\n" + first.script + "frames 60\nclick Canvas/LevelMenu/Open\nframes 5\n"
                        "click Canvas/LevelMenu/Panel/Level1\nframes 40\n");
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  EXPECT_EQ(two.firstDifference, "");
}

// What is drawn: nothing on a screen where nothing moves, a small share of it while spraying.
TEST(RegionFrames, AnIdleScreenDrawsNothingAndSprayingLittle) {
  TwoWays two;
  ASSERT_NO_FATAL_FAILURE(two.Open(sfe2e::kContent));
  sf::MemoryStore store;
  sf::Runner runner(Options(store, two));
  const sfroad::LevelPlan first = sfroad::Plans(sfe2e::kContent).at(0);
  std::istringstream in("seconds 3\n" + first.script);
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  EXPECT_EQ(two.firstDifference, "");
  ASSERT_GT(two.frames.size(), 180u);
  const int64_t screen = 540 * 960;
  // The untouched level before its start, after its opening has settled.
  for (size_t i = 120; i < 180; ++i) EXPECT_EQ(two.frames[i].pixels, 0) << "frame " << i;
  // While the first step is sprayed: the median frame draws under a tenth of the screen.
  std::vector<int64_t> spraying;
  for (size_t i = 190; i < two.frames.size(); ++i) spraying.push_back(two.frames[i].pixels);
  ASSERT_FALSE(spraying.empty());
  std::nth_element(spraying.begin(), spraying.begin() + static_cast<long>(spraying.size() / 2), spraying.end());
  EXPECT_LT(spraying[spraying.size() / 2], screen / 10);
  // A frame the renderer has to make (it was handed an empty one) holds nothing of the last,
  // even where the new buffer lands at the freed one's address: it is drawn whole.
  sf::Engine& engine = *runner.engine();
  two.regionFrame = sf::Texture();
  EXPECT_TRUE(two.regions->Render(engine, two.regionFrame).full);
  two.whole->Render(engine, two.wholeFrame);
  EXPECT_TRUE(two.regionFrame == two.wholeFrame);
}

}  // namespace

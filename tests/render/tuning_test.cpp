// The developers' tuning scene by touch: a finger on a slider sets it where it lands and
// drags it along, and the value reaches the scene's labels and the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/sprayfair/runner.h"
#include "flow/loading.h"
#include "platform/render/renderer.h"
#include "platform/render/taps.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace {

TEST(Tuning, ItsSlidersFollowAFinger) {
  sf::MemoryStore store;
  sf::RunnerOptions options;
  options.content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  options.store = &store;
  sf::Runner runner(std::move(options));
  sf::Loading::OpenOnce("SprayFeedback");
  std::istringstream in("frames 3\n");
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  sf::Engine& engine = *runner.engine();
  ASSERT_EQ(engine.activeScene()->name(), "SprayFeedback");
  sf::GameObject* radius = engine.activeScene()->Find("Canvas/Radius/Slider");
  ASSERT_NE(radius, nullptr);
  sf::Slider* slider = radius->GetComponent<sf::Slider>();

  sf::Renderer renderer(sf::RenderAssets{});
  sf::RectF track;
  for (const sf::UiItem& item : renderer.Layout(engine))
    if (item.object == radius) track = item.rect;
  ASSERT_GT(track.width(), 0);
  const float y = static_cast<float>(engine.screen().height) - (track.y0 + track.y1) / 2;  // y up
  sf::Taps taps(&renderer);
  auto at = [&](float share) { return sf::Vec2{track.x0 + share * track.width(), y}; };
  taps.Down(engine, at(0.75f));
  EXPECT_NEAR(slider->value, 0.75f * (slider->maxValue - slider->minValue) + slider->minValue, 1e-3);
  taps.Move(engine, at(0.25f));
  taps.Up(engine, at(0.25f));
  const float want = 0.25f * (slider->maxValue - slider->minValue) + slider->minValue;
  EXPECT_NEAR(slider->value, want, 1e-3);
  EXPECT_NEAR(store.GetFloat("Radius"), want, 1e-3);
  // Dragged past the track's end the handle stays at the end; a finger elsewhere moves nothing.
  taps.Down(engine, at(0.9f));
  taps.Move(engine, at(1.5f));
  taps.Up(engine, at(1.5f));
  EXPECT_FLOAT_EQ(slider->value, slider->maxValue);
  taps.Down(engine, {track.x0 + 10, y + 400});
  taps.Up(engine, {track.x0 + 10, y + 400});
  EXPECT_FLOAT_EQ(slider->value, slider->maxValue);
}

}  // namespace

// The interface as a player meets it on a phone: every shown text stands out from what is
// drawn behind it (a contrast ratio of at least 4.5 to 1) on every look the player can buy,
// and every button is at least 48 CSS pixels each way on the smallest phones the page fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"
#include "tests/render/golden_scenes.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(SF_SOURCE_DIR) / "content";

// Relative luminance of an sRGB colour, as the contrast ratio defines it.
double Luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

void EachObject(sf::GameObject& o, const std::function<void(sf::GameObject&)>& f) {
  f(o);
  for (sf::GameObject* c : o.children()) EachObject(*c, f);
}

// Over every golden moment, the bought looks' among them.
TEST(Readable, EveryShownTextStandsOutOnEveryBoughtLook) {
  std::vector<std::string> faults;
  for (const sfgolden::Moment& m : sfgolden::Moments()) {
    SCOPED_TRACE(m.name);
    sf::MemoryStore store;
    for (const auto& [key, value] : m.store) store.SetInt(key, value);
    sf::RunnerOptions options;
    options.content = kContent;
    options.store = &store;
    options.seed = sfgolden::kGoldenSeed;
    if (m.width > 0) options.width = m.width, options.height = m.height;
    sf::Runner runner(std::move(options));
    std::istringstream in(m.script);
    std::ostringstream out, err;
    ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
    sf::Engine& engine = *runner.engine();
    // Under an advert the game is dimmed on purpose: only the advert is there to be read.
    if (sf::ShownAdOverlay(*engine.activeScene())) continue;
    std::vector<sf::ContentFault> contentFaults;
    auto content = sf::Content::Open(kContent, contentFaults);
    ASSERT_TRUE(content);
    sf::Renderer renderer(sf::ContentRenderAssets(*content));
    renderer.SetAlwaysFull(true);
    sf::Texture with, without;
    renderer.Render(engine, with);
    int checked = 0;
    for (const sf::UiItem& item : renderer.Layout(engine)) {
      sf::Text* text = item.object->GetComponent<sf::Text>();
      if (!text || !text->enabled() || text->text.empty()) continue;
      // A disabled button's caption is faded on purpose.
      const sf::GameObject* parent = item.object->parent();
      const sf::Button* owner = parent ? parent->GetComponent<sf::Button>() : nullptr;
      if (owner && !owner->interactable) continue;
      const std::string said = text->text;
      text->text.clear();
      renderer.Render(engine, without);
      text->text = said;
      // The text's pixels are where the frame changes without it; behind them, the frame
      // without it.
      double sum = 0;
      int n = 0;
      for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
          if (!(with.At(x, y) == without.At(x, y))) {
            const sf::Rgba8 b = without.At(x, y);
            sum += Luminance(b.r / 255.0, b.g / 255.0, b.b / 255.0);
            ++n;
          }
      if (n == 0) continue;  // drawn under something else
      ++checked;
      const double ratio = Ratio(Luminance(text->color.r, text->color.g, text->color.b), sum / n);
      if (ratio < 4.5) {
        std::ostringstream line;
        line << m.name << ": '" << said << "' " << ratio << ":1";
        faults.push_back(line.str());
      }
    }
    EXPECT_GE(checked, 6);  // the top row at least
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

// The page shows the 1080 x 1920 reference whole (1920 x 1080 on a phone on its side), so on
// a 360 x 640 phone a reference pixel is a third of a CSS pixel; the window's pixels are the
// page's CSS pixels here.
TEST(Readable, EveryButtonIsAFingerWideOnSmallPhones) {
  struct Phone {
    int width, height;
  };
  // Upright and on their side: on its side a phone shows the landscape layout.
  for (const Phone phone : {Phone{360, 640}, Phone{390, 844}, Phone{640, 360}, Phone{844, 390}}) {
    for (int level = 1; level <= 8; ++level) {
      SCOPED_TRACE(std::to_string(phone.width) + "x" + std::to_string(phone.height) + " Level" + std::to_string(level));
      sf::MemoryStore store;
      sf::RunnerOptions options;
      options.content = kContent;
      options.store = &store;
      options.width = phone.width;
      options.height = phone.height;
      sf::Runner runner(std::move(options));
      std::istringstream in("frames 2\ncall SceneControl SceneControl.OpenLevel Level" + std::to_string(level) + "\nframes 2\n");
      std::ostringstream out, err;
      ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
      sf::Engine& engine = *runner.engine();
      // Every panel and group shown at once: each button where it would be when its turn comes.
      for (sf::GameObject* root : engine.activeScene()->roots())
        if (root->name() == "Canvas") EachObject(*root, [](sf::GameObject& o) { o.SetActive(true); });
      sf::Renderer renderer(sf::RenderAssets{});
      int buttons = 0;
      for (const sf::UiItem& item : renderer.Layout(engine)) {
        if (!item.object->GetComponent<sf::Button>()) continue;
        ++buttons;
        EXPECT_GE(item.rect.height(), 48.0f) << item.object->name();
        EXPECT_GE(item.rect.width(), 48.0f) << item.object->name();
      }
      EXPECT_GT(buttons, 20);
    }
  }
}

}  // namespace

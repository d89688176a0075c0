// Whole-game scenarios of how steps end and begin, on every level of the shipped game: a
// spray part swept by the scripted finger fast, at a player's pace or slowly looks painted
// when its step ends and is whole once its rest has filled in; a finger held across a step
// change, and strokes in the first moment of a one-way tool, leave the new step open.
#include "tests/e2e/play_fixture.h"
#include "tests/e2e/road_plan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sfe2e::Json;
using sfe2e::kContent;
using sfe2e::Object;
using sfe2e::Played;
using sfroad::LevelPlan;
using sfroad::OnSheet;
using sfroad::Px;

class StepChange : public sfe2e::PlayFixture {};

const Json& PaperOf(const Json& dump) { return Object(dump, "Sheet").at("components").at("Paper"); }
int StepOf(const Json& dump) { return PaperOf(dump).at("currentStep").get<int>(); }
bool IsSpray(const std::string& kind) { return kind == "grid" || kind == "share"; }
bool IsOneWay(const std::string& kind) { return !IsSpray(kind) && kind != "stencil"; }
std::string ToolPath(const std::string& kind) { return IsSpray(kind) ? "Tools/Spray" : "Tools/" + kind; }
const Json& DragOf(const Json& dump, const std::string& kind) {
  const Json& components = Object(dump, ToolPath(kind)).at("components");
  return components.contains("BowlDrag") ? components.at("BowlDrag") : components.at("PaperDrag");
}

std::string StartOf(const std::string& level) {
  return "frames 2\ncall SceneControl SceneControl.OpenLevel " + level + "\nframes 2\n";
}

// The pieces that bring a level to the opening of step `k - 1`, from the start button on.
std::string UpTo(const LevelPlan& l, size_t k) {
  std::string s;
  for (size_t i = 0; i + 1 < k; ++i) s += l.steps[i];
  if (k == 1) s += "click Canvas/Intro/Start\nframes 1\n";
  return s;
}

// A finger that stays down and keeps moving in the spray's rhythm: diagonals across the
// sheet, some 60 px a frame in every direction.
std::string HeldMoves(int frames) {
  const std::pair<float, float> corners[] = {{-1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}, {1.5f, 1.5f}};
  std::ostringstream s;
  for (int f = 0; f < frames; ++f) {
    const auto& a = corners[(f / 4) % 4];
    const auto& b = corners[(f / 4 + 1) % 4];
    const float t = static_cast<float>(f % 4 + 1) / 4;
    Px p = OnSheet(a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t);
    s << "touch moved " << p.x << " " << p.y << "\nframes 1\n";
  }
  return s.str();
}

struct Speed {
  const char* name;
  int framesPerRow;
  float rowGap = 0.2f;
};

TEST_F(StepChange, EverySprayPartLooksPaintedWhenItsStepEndsAndIsWholeOnceFilled) {
  // The last: one quick, light pass (rows further apart, as a player's zig-zag): a soft spray
  // that visibly covers the part must end the step too.
  for (Speed speed : {Speed{"fast", 2}, Speed{"normal", 8}, Speed{"slow", 30}, Speed{"one light pass", 4, 0.3f}}) {
    SCOPED_TRACE(speed.name);
    // A dump right after each sweep; one at each level's end, with the parts it ended.
    const std::vector<LevelPlan> levels = sfroad::Plans(kContent, "", speed.framesPerRow, "dump\n", speed.rowGap);
    std::string script = "frames 2\n";
    for (const LevelPlan& l : levels) script += l.script + "seconds 0.5\ndump Sheet\n" + sfroad::kWinAndGoOn + sfroad::kNext;
    std::filesystem::remove_all(StoreFolder());  // each speed plays from a fresh game
    Played r = Play(script);
    ASSERT_EQ(r.status, 0) << r.err;
    size_t at = 0;
    for (const LevelPlan& l : levels) {
      SCOPED_TRACE(l.name);
      std::vector<double> sweptAt;
      for (const std::string& kind : l.kinds)
        if (IsSpray(kind)) sweptAt.push_back(r.dumps.at(at++).at("time").get<double>());
      const Json& parts = PaperOf(r.dumps.at(at++)).at("endedParts");
      ASSERT_EQ(parts.size(), sweptAt.size());
      for (size_t i = 0; i < parts.size(); ++i) {
        const Json& p = parts[i];
        SCOPED_TRACE("step " + std::to_string(p.at("step").get<int>()));
        EXPECT_GE(p.at("atEnd").get<double>(), 0.97);
        EXPECT_EQ(p.at("afterFill").get<double>(), 1.0);
        const double endedAt = p.at("endedAt").get<double>();
        EXPECT_LE(p.at("filledAt").get<double>() - endedAt, 0.3 + 1e-9);
        // A sweep that covers the part ends the step by the next test at the latest.
        EXPECT_LE(endedAt - sweptAt[i], 1.5 + 1e-9);
      }
    }
  }
}

TEST_F(StepChange, AFingerHeldAcrossTheChangeLeavesTheNewStepOpenUntilATouchOfItsOwn) {
  // Every step after the first of every level, but a stencil step and one after a stencil
  // (a stencil takes no touch): the finger that ends the step before stays down and goes on
  // moving.
  for (const LevelPlan& l : sfroad::Plans(kContent)) {
    for (size_t k = 1; k < l.kinds.size(); ++k) {
      const std::string& kind = l.kinds[k];
      if (kind == "stencil" || l.kinds[k - 1] == "stencil") continue;
      SCOPED_TRACE(l.name + " step " + std::to_string(k) + " " + kind);
      const std::string& before = l.kinds[k - 1];
      const std::string held = IsSpray(before) ? sfroad::Sweep(8, /*hold=*/true, l.spot)
                                               : "seconds 0.35\ntouch began 270 480\nframes 2\ntouch moved 400 480\nframes 1\n";
      Played r = Play(StartOf(l.name) + UpTo(l, k) + "dump Sheet\n" + held + HeldMoves(210) + "dump Sheet Drag " + ToolPath(kind) + "\n" +
                      "touch ended 270 480\nframes 1\n" + l.steps[k] + "seconds 0.5\ndump Sheet " + ToolPath(kind) + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.dumps.size(), 3u);
      ASSERT_EQ(StepOf(r.dumps[0]), static_cast<int>(k) - 1) << "the finger goes down in the step before";
      const Json& during = r.dumps[1];
      ASSERT_EQ(StepOf(during), static_cast<int>(k)) << "the held finger ended the step before";
      const Json& after = r.dumps[2];
      if (IsSpray(kind)) {
        // The can of the open step (a level may have several) neither sprays nor follows.
        EXPECT_TRUE(Object(during, "Drag").at("components").at("DragObject").at("ignoresHeldTouch").get<bool>());
        EXPECT_LT(PaperOf(during).at("paintedShare").get<double>(), 0.97);
        EXPECT_TRUE(PaperOf(after).at("endedParts").back().at("step") == static_cast<int>(k))
            << "a sweep of its own ends it";
      } else {
        const Json& drag = DragOf(r.dumps[1], kind);
        EXPECT_FALSE(drag.at("canDrag").get<bool>());
        EXPECT_FALSE(drag.at("isFinishMove").get<bool>());
        EXPECT_TRUE(DragOf(after, kind).at("isFinishMove").get<bool>()) << "a flick of its own ends it";
      }
    }
  }
}

TEST_F(StepChange, FlicksInTheFirstMomentOfAOneWayToolLeaveItsStepOpen) {
  // Every one-way step, opened by the start button or by the end of the step before (ended
  // here through the sheet at a known moment), flicked three times in its first 0.3 s.
  for (const LevelPlan& l : sfroad::Plans(kContent)) {
    for (size_t k = 0; k < l.kinds.size(); ++k) {
      const std::string& kind = l.kinds[k];
      if (!IsOneWay(kind) || (k > 0 && l.removesSymbols[k - 1])) continue;
      SCOPED_TRACE(l.name + " step " + std::to_string(k) + " " + kind);
      const std::string open = k == 0 ? "click Canvas/Intro/Start\n" : UpTo(l, k) + "call Sheet Paper.NextStep\n";
      const std::string flick = sfroad::Flick(l.directions[k]);
      // Long enough after them for a carry they had started to arrive.
      Played r = Play(StartOf(l.name) + open + "dump\n" + flick + flick + flick + "dump\nseconds 1.5\ndump Sheet " +
                      ToolPath(kind) + "\n" + flick + "seconds 1.5\ndump " + ToolPath(kind) + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.dumps.size(), 4u);
      EXPECT_LT(r.dumps[1].at("time").get<double>() - r.dumps[0].at("time").get<double>(), 0.3)
          << "the flicks fit in the entrance";
      EXPECT_EQ(StepOf(r.dumps[2]), static_cast<int>(k));
      EXPECT_FALSE(DragOf(r.dumps[2], kind).at("isFinishMove").get<bool>());
      EXPECT_TRUE(DragOf(r.dumps[3], kind).at("isFinishMove").get<bool>()) << "once in view it answers";
    }
  }
}

}  // namespace

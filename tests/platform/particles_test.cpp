// Particle effects: emission by rate and burst, lifetimes, stopping while live particles
// finish, the cone of directions, and runs that repeat exactly from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "platform/fx/particles.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

struct ParticlesTest : EngineTest, ::testing::Test {
  sf::ParticleSystem* fx = nullptr;
  void SetUp() override {
    sf::Scene& s = BootWith([](sf::Scene&) {});
    fx = s.CreateObject("jet")->AddComponent<sf::ParticleSystem>();
    fx->emissionRate = 10;  // one per 0.1 s frame
    fx->lifetime = 0.35f;
    fx->speed = 2;
    fx->spread = 0;
  }
};

TEST_F(ParticlesTest, EmitsAtItsRateAndStopLetsLiveParticlesFinish) {
  fx->burst = 3;
  fx->startColor = {1, 0, 0, 1};
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 3);  // the burst at once
  engine.RunFrames(2);
  EXPECT_EQ(fx->particleCount(), 5);
  // The burst dies after its 0.35 s; emission keeps lifetime * rate, rounded up, alive.
  engine.RunFrames(3);
  EXPECT_EQ(fx->particleCount(), 4);
  for (const sf::Particle& p : fx->particles()) {
    EXPECT_EQ(p.color, (sf::Color{1, 0, 0, 1}));
    EXPECT_NEAR(p.position.z, p.age * 2, 1e-4);  // straight along +z at speed 2
  }
  fx->Stop();
  EXPECT_FALSE(fx->isEmitting());
  EXPECT_TRUE(fx->isPlaying());
  engine.RunFrames(1);
  EXPECT_EQ(fx->particleCount(), 3);
  engine.RunFrames(3);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticlesTest, SameSeedSameParticlesAndDirectionsStayInTheCone) {
  fx->spread = 20;
  fx->emissionRate = 200;
  fx->seed = 42;
  fx->gameObject().SetEulerAngles({0, 90, 0});  // +z turned to +x
  fx->Play();
  engine.RunFrames(2);
  std::vector<sf::Particle> first = fx->particles();
  ASSERT_EQ(first.size(), 40u);
  for (const sf::Particle& p : first) {
    float cosA = p.velocity.x / p.velocity.Length();
    EXPECT_GE(cosA, std::cos(20 * sf::kDegToRad) - 1e-5f);
  }
  // Another effect with the same seed, run the same way, gives the same particles.
  sf::ParticleSystem* twin = scene().CreateObject("twin")->AddComponent<sf::ParticleSystem>();
  twin->spread = 20;
  twin->emissionRate = 200;
  twin->lifetime = 0.35f;
  twin->speed = 2;
  twin->seed = 42;
  twin->gameObject().SetEulerAngles({0, 90, 0});
  twin->Play();
  engine.RunFrames(2);
  ASSERT_EQ(twin->particles().size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(twin->particles()[i].velocity, first[i].velocity) << i;
}

TEST_F(ParticlesTest, LimitsAndRefusals) {
  fx->maxParticles = 4;
  fx->emissionRate = 1e9f;
  fx->Play();
  engine.RunFrames(1);
  EXPECT_EQ(fx->particleCount(), 4);
  // Hidden: nothing shows and nothing emits; Play on a hidden effect is refused.
  fx->gameObject().SetActive(false);
  EXPECT_EQ(fx->particleCount(), 0);
  fx->Play();
  EXPECT_FALSE(fx->isEmitting());
  // A duration ends emission by itself; positions are listed only on request.
  fx->gameObject().SetActive(true);
  fx->emissionRate = 10;
  fx->duration = 0.25f;
  fx->Play();
  engine.RunFrames(4);
  EXPECT_FALSE(fx->isEmitting());
  EXPECT_TRUE(fx->recordedPositions().empty());
  fx->RecordPositions(true);
  EXPECT_EQ(fx->recordedPositions().size(), static_cast<size_t>(fx->particleCount()));
}


// A fine jet: speeds and sizes vary within their shares, sizes grow over life, the colour is
// dimmed by the opacity and lightened towards white at most by `lighten`, and the particles
// of one step are spread along their way instead of bunched at the emitter.
TEST_F(ParticlesTest, AJetVariesItsDropletsAndSpreadsEachStepsAlongTheWay) {
  fx->emissionRate = 100;  // ten per 0.1 s frame
  fx->lifetime = 1;
  fx->startSize = 0.1f;
  fx->speedVariation = 0.25f;
  fx->sizeVariation = 0.5f;
  fx->growth = 3;
  fx->opacity = 0.5f;
  fx->lighten = 0.4f;
  fx->startColor = {1, 0, 0, 1};
  fx->Play();
  engine.RunFrames(1);
  ASSERT_EQ(fx->particleCount(), 10);
  float nearest = 1e9f, farthest = 0;
  for (const sf::Particle& p : fx->particles()) {
    const float pace = p.velocity.Length();
    EXPECT_GE(pace, 2 * 0.75f - 1e-4f);
    EXPECT_LE(pace, 2 * 1.25f + 1e-4f);
    EXPECT_GE(p.startSize, 0.05f - 1e-6f);
    EXPECT_LE(p.startSize, 0.15f + 1e-6f);
    EXPECT_NEAR(p.size, p.startSize * (1 + 2 * p.age), 1e-5f);
    EXPECT_NEAR(p.position.z, p.age * pace, 1e-4f);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f);
    EXPECT_FLOAT_EQ(p.color.r, 1);
    EXPECT_EQ(p.color.g, p.color.b);
    EXPECT_LE(p.color.g, 0.4f + 1e-6f);
    nearest = std::min(nearest, p.age);
    farthest = std::max(farthest, p.age);
  }
  EXPECT_EQ(nearest, 0);                  // the last of the step at the emitter
  EXPECT_NEAR(farthest, 0.09f, 1e-4f);    // the first a whole step's share on
  // Out-of-range shares count as none (or, for growth, as no growth).
  fx->Clear();
  fx->speedVariation = -3;
  fx->growth = -1;
  fx->opacity = 7;
  fx->lighten = std::nanf("");
  engine.RunFrames(1);
  for (const sf::Particle& p : fx->particles()) {
    EXPECT_NEAR(p.velocity.Length(), 2, 1e-4f);
    EXPECT_EQ(p.size, p.startSize);
    EXPECT_FLOAT_EQ(p.color.a, 1);
    EXPECT_EQ(p.color.g, 0);
  }
}

}  // namespace
}  // namespace sftest

namespace sftest {
namespace {

// Confetti: colours from the palette only, falling under gravity; a reducible flourish under
// reduced motion keeps a quarter of its burst and half its life, a plain effect keeps all.
TEST_F(ParticlesTest, ConfettiFallsInItsPaletteAndReducedMotionCutsOnlyFlourishes) {
  const std::vector<sf::Color> palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  fx->palette = palette;
  fx->gravity = 10;
  fx->emissionRate = 0;
  fx->burst = 40;
  fx->lifetime = 1;
  fx->Play();
  std::set<std::tuple<float, float, float>> seen;
  for (const sf::Particle& p : fx->particles()) {
    EXPECT_NE(std::find(palette.begin(), palette.end(), p.color), palette.end());
    seen.insert({p.color.r, p.color.g, p.color.b});
  }
  EXPECT_EQ(seen.size(), 3u);  // every colour drawn
  engine.RunFrames(2);         // 0.2 s: straight along +z at 2, falling 10 per second squared
  for (const sf::Particle& p : fx->particles()) EXPECT_NEAR(p.velocity.y, -2.0f, 1e-4);

  fx->Clear();
  engine.Service<sf::ParticleMotion>().reduced = true;
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 40) << "an effect not marked reducible is left alone";
  fx->Clear();
  fx->reducible = true;
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 10);
  EXPECT_FLOAT_EQ(fx->particles().front().lifetime, 0.5f);
  engine.Service<sf::ParticleMotion>().reduced = false;
}

// A burst with points plays from each in turn, round again after the last.
TEST_F(ParticlesTest, SuccessivePlaysEmitFromSuccessivePoints) {
  fx->emissionRate = 0;
  fx->burst = 1;
  fx->emitPoints = {{1, 0, 0}, {0, 2, 0}};
  const sf::Vec3 want[] = {{1, 0, 0}, {0, 2, 0}, {1, 0, 0}};
  for (const sf::Vec3& w : want) {
    fx->Clear();
    fx->Play();
    ASSERT_EQ(fx->particleCount(), 1);
    EXPECT_EQ(fx->particles().front().position, w);
  }
}

}  // namespace
}  // namespace sftest

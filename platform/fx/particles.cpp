/*
 * Emits particles in a cone, then ages, moves, grows and removes them once per frame. Play starts
 * a run and emits the burst; Update passes the frame time to Simulate, which advances the live
 * particles and then asks Emit for the new ones the rate owes. All randomness comes from one
 * seeded source, so the order and number of draws are part of the result: adding or skipping a
 * draw changes every later particle. Field values that are not finite are replaced by harmless
 * defaults where they are used.
 */
#include "platform/fx/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/det_math.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(ParticleSystem, Component) {
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("emissionRate", &ParticleSystem::emissionRate);
  t.Field("burst", &ParticleSystem::burst);
  t.Field("lifetime", &ParticleSystem::lifetime);
  t.Field("speed", &ParticleSystem::speed);
  t.Field("spread", &ParticleSystem::spread);
  t.Field("startSize", &ParticleSystem::startSize);
  t.Field("speedVariation", &ParticleSystem::speedVariation);
  t.Field("sizeVariation", &ParticleSystem::sizeVariation);
  t.Field("growth", &ParticleSystem::growth);
  t.Field("opacity", &ParticleSystem::opacity);
  t.Field("lighten", &ParticleSystem::lighten);
  t.Field("palette", &ParticleSystem::palette);
  t.Field("gravity", &ParticleSystem::gravity);
  t.Field("reducible", &ParticleSystem::reducible);
  t.Field("emitPoints", &ParticleSystem::emitPoints);
  t.Field("duration", &ParticleSystem::duration);
  t.Field("maxParticles", &ParticleSystem::maxParticles);
  t.Field("seed", &ParticleSystem::seed);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
  t.Field("recordPositions", &ParticleSystem::recordPositions);
  t.Op("Play", &ParticleSystem::Play);
  t.Op("Stop", &ParticleSystem::Stop);
  t.Op("Clear", &ParticleSystem::Clear);
  t.Op("RecordPositions", &ParticleSystem::RecordPositions);
  t.State("isPlaying", &ParticleSystem::isPlaying);
  t.State("isEmitting", &ParticleSystem::isEmitting);
  t.State("particleCount", &ParticleSystem::particleCount);
  t.State("positions", &ParticleSystem::recordedPositions);
}

// The state is only a counter stepped by a constant and wrapping at 64 bits; the mixing applies to
// the returned copy. Equal seeds therefore give equal sequences.
uint64_t FxRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The largest result is
// 16777215/16777216, so 1 does not occur.
float FxRandom::Value() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

namespace {
bool Finite(float v) { return std::isfinite(v); }
// A share in [0, 1]; anything else counts as 0.
float Share(float v) { return Finite(v) ? Clamp01(v) : 0; }
}  // namespace

void ParticleSystem::Play() {
  if (!IsActiveAndEnabled()) return;
  // Seeded on the first play only: later plays continue the sequence instead of repeating it, and
  // a `seed` changed after that has no effect.
  if (!seeded_) {
    random_ = FxRandom(static_cast<uint32_t>(seed));
    seeded_ = true;
  }
  emitting_ = true;
  elapsed_ = 0;
  owed_ = 0;
  // With three points, successive plays use points 0, 1, 2 and then 0 again. Particles from an
  // earlier play stay alive.
  emitFrom_ = emitPoints.empty() ? Vec3{} : emitPoints[plays_ % emitPoints.size()];
  ++plays_;
  int count = std::max(burst, 0);
  // The floor of 1 keeps a small burst visible: 10 becomes 2, and 3 becomes 1 rather than 0.
  if (Reduced() && count > 0) count = std::max(1, count / 4);
  Emit(count);
}

bool ParticleSystem::Reduced() const { return reducible && engine().Service<ParticleMotion>().reduced; }

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

std::vector<Vec3> ParticleSystem::recordedPositions() const {
  std::vector<Vec3> out;
  if (!recordPositions) return out;
  out.reserve(particles_.size());
  for (const Particle& p : particles_) out.push_back(p.position);
  return out;
}

// Works from startSize, not the current size, so steps do not compound: growth 3 at half the
// lifetime gives twice the start size. The division relies on Emit refusing a lifetime that is not
// positive.
void ParticleSystem::Grow(Particle& p) const {
  const float grow = Finite(growth) && growth > 0 ? growth : 1;
  if (grow != 1) p.size = p.startSize * (1 + (grow - 1) * Clamp01(p.age / p.lifetime));
}

void ParticleSystem::Emit(int count, float stepSeconds) {
  const GameObject& o = gameObject();
  Quat turn = o.rotation();
  Vec3 origin = o.position() + turn * emitFrom_;
  float life = Finite(lifetime) ? lifetime : 0;
  if (!(life > 0)) return;
  if (Reduced()) life *= 0.5f;
  float cone = Clamp(Finite(spread) ? spread : 0, 0, 180) * kDegToRad;
  float v = Finite(speed) ? speed : 0;
  const float speedVary = Share(speedVariation), sizeVary = Share(sizeVariation);
  const float alpha = Share(opacity), light = Share(lighten);
  // Negative when maxParticles was lowered below the live count; the loop then runs zero times.
  int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
  count = std::min(count, room);
  const float cosCone = detmath::Cos(cone);
  for (int i = 0; i < count; ++i) {
    // Uniform over the cap of the cone: cos of the angle uniform between cos(cone) and 1.
    float cosA = 1 - random_.Value() * (1 - cosCone);
    // Rounding can push the difference just below zero, where the root would be NaN.
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    float around = random_.Value() * 2 * 3.14159265358979f;
    float sinAround = 0, cosAround = 1;
    detmath::SinCos(around, sinAround, cosAround);
    Vec3 local{sinA * cosAround, sinA * sinAround, cosA};
    Particle p;
    p.position = origin;
    float pace = v;
    // The draw happens only when variation is on, so switching it on shifts all later random
    // values. A share of 0.5 gives a pace from 0.5 up to 1.5 times the speed.
    if (speedVary > 0) pace *= 1 + speedVary * (2 * random_.Value() - 1);
    p.velocity = (turn * local) * pace;
    p.color = palette.empty() ? startColor : palette[static_cast<size_t>(random_.Value() * static_cast<float>(palette.size())) % palette.size()];
    p.color.a *= alpha;
    if (light > 0) {
      // One draw serves all three channels, so the colour moves straight towards white: with k =
      // 0.5, a red of 0.2 becomes 0.6.
      const float k = light * random_.Value();
      p.color.r += (1 - p.color.r) * k;
      p.color.g += (1 - p.color.g) * k;
      p.color.b += (1 - p.color.b) * k;
    }
    p.startSize = startSize;
    if (sizeVary > 0) p.startSize *= 1 + sizeVary * (2 * random_.Value() - 1);
    p.size = p.startSize;
    p.lifetime = life;
    // Emitted during the last step, the latest at its end: older ones have moved on.
    if (stepSeconds > 0 && count > 0) {
      // Four particles in a 0.1 s step start at ages 0.075, 0.05, 0.025 and 0. The head start is a
      // straight line, without gravity.
      p.age = stepSeconds * static_cast<float>(count - 1 - i) / static_cast<float>(count);
      p.position += p.velocity * p.age;
      Grow(p);
    }
    particles_.push_back(p);
  }
}

// Live particles move and expire before emission, so the dead make room under maxParticles and the
// new ones, already aged by Emit, are not advanced twice. A zero, negative or non-finite step does
// nothing.
void ParticleSystem::Simulate(float dt) {
  if (!(dt > 0) || !Finite(dt)) return;
  const float fall = Finite(gravity) ? gravity : 0;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= fall * dt;
    p.position += p.velocity * dt;
    Grow(p);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_) return;
  elapsed_ += dt;
  // The step that reaches the duration emits nothing itself; the particles already out live on.
  if (duration > 0 && elapsed_ >= duration) {
    emitting_ = false;
    return;
  }
  float rate = Finite(emissionRate) ? std::max(emissionRate, 0.0f) : 0;
  if (Reduced()) rate *= 0.25f;
  owed_ += rate * dt;
  // A huge rate or frame cannot owe more than the effect may hold.
  owed_ = std::min(owed_, static_cast<float>(std::max(maxParticles, 0)) + 1);
  int n = static_cast<int>(owed_);
  // Carries the fraction over: 40 per second with 0.04 s steps owes 1.6, emits 1, then owes 2.2
  // and emits 2. Whole particles that Emit has no room for are dropped, not owed.
  owed_ -= static_cast<float>(n);
  Emit(n, dt);
}

// Applies at every enable, not just the first, so re-enabling the effect plays it again from its
// next emit point.
void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

// A hidden effect shows nothing: its particles go with it.
void ParticleSystem::OnDisable() {
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::Update() { Simulate(engine().deltaTime()); }

}  // namespace sf

#pragma once
// Particle effects: an emitter that sends particles along its +z within a cone, at a rate, with
// one constant start colour. Simulated on the frame clock with the effect's own seeded random
// source, so the same frames give the same particles on every machine. Headless the particles
// are plain state; the renderer draws them from `particles()`.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

struct Particle {
  Vec3 position;  // world
  Vec3 velocity;  // world units per second
  Color color;
  float size = 0;      // world units across, now
  float startSize = 0;  // world units across when emitted
  float age = 0;       // seconds since it was emitted
  float lifetime = 0;  // seconds it lives
};

// The player's reduced-motion choice as the effects see it; kept by the engine across scenes.
struct ParticleMotion {
  bool reduced = false;
};

// SplitMix64: small, fast and the same everywhere (the standard distributions are not).
class FxRandom {
 public:
  explicit FxRandom(uint64_t seed = 0) : state_(seed) {}
  uint64_t Next();
  // Uniform in [0, 1).
  float Value();

 private:
  uint64_t state_;
};

class ParticleSystem : public Component {
 public:
  Color startColor = Color::White();
  float emissionRate = 40;   // particles per second while emitting
  int32_t burst = 0;         // emitted at once by Play
  float lifetime = 0.5f;     // seconds
  float speed = 4;           // world units per second
  float spread = 10;         // degrees: half the angle of the cone around +z
  float startSize = 0.1f;    // world units
  // A fine jet: each particle's speed and size vary by up to this share either way, its
  // size grows to `growth` times the start over its life (a mist spreading), and its start
  // colour's alpha is multiplied by `opacity`.
  float speedVariation = 0;  // 0 to 1
  float sizeVariation = 0;   // 0 to 1
  float growth = 1;
  float opacity = 1;         // 0 to 1
  // Each particle's colour is mixed with white by a random share up to this (0 to 1), so a
  // jet in the colour it paints still shows over its own paint.
  float lighten = 0;
  // Confetti: each particle takes a colour from the palette in turn at random (empty: the
  // start colour) and falls under gravity (world units per second squared, along world -y).
  std::vector<Color> palette;
  float gravity = 0;
  // A flourish (confetti, a burst) that the player's reduced-motion choice cuts down: a
  // quarter of the particles, living half as long.
  bool reducible = false;
  // Points, in the effect's own frame, that successive plays emit from in turn (the first
  // play from the first); empty: the effect's origin. A step's burst over each finished part.
  std::vector<Vec3> emitPoints;
  float duration = 0;        // seconds of emission after Play; 0 emits until Stop
  int32_t maxParticles = 500;
  int32_t seed = 1;
  bool playOnAwake = false;
  bool recordPositions = false;  // dumps list every live particle's position

  // Starts emitting (and emits the burst). Refused on an effect that is not active and enabled.
  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  // Removes every live particle at once.
  void Clear();
  void SetStartColor(Color c) { startColor = c; }
  void RecordPositions(bool on) { recordPositions = on; }

  bool isEmitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  int32_t particleCount() const { return static_cast<int32_t>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  int32_t plays() const { return static_cast<int32_t>(plays_); }
  // Positions of the live particles when `recordPositions` is on, else none.
  std::vector<Vec3> recordedPositions() const;

  // One step of `dt` seconds; Update runs it with the frame time.
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // `count` particles; the k-th of them already `ahead(k)` seconds old, so particles
  // emitted within one step are spread along their way rather than bunched at the emitter.
  void Emit(int count, float stepSeconds = 0);
  // The particle's size for its age.
  void Grow(Particle& p) const;
  bool Reduced() const;

  std::vector<Particle> particles_;
  FxRandom random_;
  bool seeded_ = false;
  bool emitting_ = false;
  float elapsed_ = 0;  // seconds since Play
  Vec3 emitFrom_{};    // this play's point of `emitPoints`
  size_t plays_ = 0;
  float owed_ = 0;     // fraction of a particle carried to the next step
};

}  // namespace sf

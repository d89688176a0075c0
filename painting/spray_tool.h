#pragma once
// The spray can: the one tool that takes the step's brush settings as well as its colour.
// When its step opens the drag carries it under the finger; while a touch is held it plays
// its jet, its hiss and paints, through its paint sphere, where its detector ray meets the
// sheet. Releasing stops all three.
#include <memory>

#include "painting/paint_tool.h"
#include "platform/audio/audio.h"
#include "platform/core/events.h"
#include "platform/core/singleton.h"
#include "platform/fx/particles.h"
#include "platform/paint/painting.h"
#include "platform/ui/display.h"

namespace sf {

class SprayAnimation;
class SprayRaycast;

class Spray : public ColoredTool {
 public:
  Ref<ParticleSystem> starParticle;     // played where the can appears
  Ref<ParticleSystem> _particleSystem;  // the jet
  Ref<PaintSphere> vyrPaintSphere;
  Ref<MeshRenderer> sprayRenderer;      // its first material shows the paint colour
  Ref<SprayAnimation> sprayAnimation;
  Ref<SoundSource> paintSound;
  // The detector ray whose hits on a sheet the paint sphere paints (none: the sphere is
  // left to paint by itself).
  Ref<SprayRaycast> sprayRaycast;
  bool isAvaiblePaint = true;
  EventList<> onEnable;
  EventList<> onBeganTouch;
  EventList<> onEndTouch;

  // The jet, the paint sphere and the can take the colour.
  Spray& SetColors(Color color) override;
  Spray& SetPaintColor(Color color) override;
  // The sphere's radius, opacity and hardness from the step; none leaves the sphere as it is.
  Spray& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) override;
  Spray& SetTextureLayer(const TextureLayer* textureLayer) override;
  // Shows the can and has the drag carry it (target, offset, press time 0); hiding stops the
  // can's animation routines first.
  Spray& ActiveSelf(bool active = true) override;

  Spray& SetParticleColor(Color color);
  void PlayParticle();
  void StopParticle();
  void OnBeganTouch();
  void OnHold(float pressTime);
  void OnEndTouch(float pressTime);
  void AvaiblePaint(bool _isAvaible) { isAvaiblePaint = _isAvaible; }

  bool isPlayParticle() const { return isPlayParticle_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool isPlayParticle_ = false;
};

// Scene singleton whose one query answers no spray.
class SprayController : public Component, public Singleton<SprayController> {
 public:
  Spray* getActiveSpray() const { return nullptr; }
  void OnCreate() override { ClaimInstance(this); }
};

}  // namespace sf

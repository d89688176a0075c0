/*
 * Turns touches into spray strokes. Opening a step sends the layer's colour to the jet, the can
 * and the paint sphere, its brush values to the sphere, and the can to the drag. While enabled,
 * the tool listens to the touch controller: a hold starts the jet and the end of the touch stops
 * it. The flag isPlayParticle_ links these events to painting: OnHold sets it, StopParticle clears
 * it, and Update paints only while it is set.
 */
#include "painting/spray_tool.h"

#include "flow/game_manager.h"
#include "input/drag_object.h"
#include "input/spray_animation.h"
#include "input/spray_raycast.h"
#include "input/touch_controller.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Spray, PaintTool) {
  t.Field("starParticle", &Spray::starParticle);
  t.Field("_particleSystem", &Spray::_particleSystem);
  t.Field("vyrPaintSphere", &Spray::vyrPaintSphere);
  t.Field("sprayRenderer", &Spray::sprayRenderer);
  t.Field("sprayAnimation", &Spray::sprayAnimation);
  t.Field("paintSound", &Spray::paintSound);
  t.Field("sprayRaycast", &Spray::sprayRaycast);
  t.Field("isAvaiblePaint", &Spray::isAvaiblePaint);
  t.Field("onEnable", &Spray::onEnable);
  t.Field("onBeganTouch", &Spray::onBeganTouch);
  t.Field("onEndTouch", &Spray::onEndTouch);
  t.Op("PlayParticle", &Spray::PlayParticle);
  t.Op("StopParticle", &Spray::StopParticle);
  t.Op("AvaiblePaint", &Spray::AvaiblePaint);
  t.State("isPlayParticle", &Spray::isPlayParticle);
}
SF_COMPONENT(SprayController, Component) {}

Spray& Spray::SetColors(Color color) {
  SetParticleColor(color).SetPaintColor(color);
  // The can's own copy of its material; a can without one is left uncoloured.
  if (MeshRenderer* r = sprayRenderer.Get()) r->SetColor(color);
  return *this;
}

Spray& Spray::SetPaintColor(Color color) {
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
  return *this;
}

Spray& Spray::SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) {
  PaintSphere* sphere = vyrPaintSphere.Get();
  if (!sphere || !stepValues) return *this;
  sphere->SetRadius(stepValues->radius);
  sphere->SetOpacity(stepValues->opacity);
  sphere->SetHardness(stepValues->hardness);
  sphere->SetSpeckle(stepValues->speckle);
  sphere->SetSpeckleSize(stepValues->speckleSize);
  sphere->SetFlow(stepValues->flow);
  return *this;
}

// A null layer changes nothing. A layer without brush settings still gives its colour, while the
// sphere keeps the radius, opacity and other values it had.
Spray& Spray::SetTextureLayer(const TextureLayer* textureLayer) {
  if (!textureLayer) return *this;
  return SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
}

Spray& Spray::SetParticleColor(Color color) {
  if (ParticleSystem* jet = _particleSystem.Get()) jet->SetStartColor(color);
  return *this;
}

Spray& Spray::ActiveSelf(bool active) {
  if (active) {
    PaintTool::ActiveSelf(true);
    if (DragObject* drag = DragObject::Instance()) {
      drag->SetTarget(&gameObject()).SetOffset(offset).ResetPressTime();
      // A stroke of the step before does not paint this one.
      drag->IgnoreHeldTouch();
    }
    return *this;
  }
  if (SprayAnimation* anim = sprayAnimation.Get()) anim->StopAllRoutines();
  PaintTool::ActiveSelf(false);
  return *this;
}

// Starts the effects only. The flag that lets Update paint is set in OnHold, so calling this by
// itself puts no paint on the sheet.
void Spray::PlayParticle() {
  if (GameManager* gm = GameManager::Instance()) gm->HapticLightImpact();
  if (ParticleSystem* jet = _particleSystem.Get()) jet->Play();
  if (SoundSource* sound = paintSound.Get()) sound->Play();
}

void Spray::StopParticle() {
  if (ParticleSystem* jet = _particleSystem.Get()) jet->Stop();
  isPlayParticle_ = false;
  if (SoundSource* sound = paintSound.Get()) sound->Pause();
  // The next jet starts a new stroke rather than joining this one.
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->Lift();
}

void Spray::OnBeganTouch() {
  if (!isAvaiblePaint) return;
  onBeganTouch.Invoke();
  if (SprayAnimation* anim = sprayAnimation.Get()) anim->OnBeganTouch();
}

// The flag makes repeated hold events start the jet once per touch. While the drag is not
// available the flag stays false, so the next hold event tries again.
void Spray::OnHold(float) {
  if (isPlayParticle_) return;
  DragObject* drag = DragObject::Instance();
  if (!drag || !drag->isDragAvaible()) return;
  isPlayParticle_ = true;
  PlayParticle();
}

// The jet stops first, so listeners of onEndTouch already find isPlayParticle false.
void Spray::OnEndTouch(float) {
  StopParticle();
  if (SprayAnimation* anim = sprayAnimation.Get()) anim->OnEndTouch(0);
  onEndTouch.Invoke();
  if (DragObject* drag = DragObject::Instance()) drag->ResetPressTime();
}

void Spray::OnEnable() {
  if (TouchController* touch = TouchController::Instance()) {
    // The names are the keys OnDisable removes the listeners by, so each pair must stay identical.
    touch->touchEvents.onBeganTouchEvent.AddListener(this, "OnBeganTouch", [this] { OnBeganTouch(); });
    touch->touchEvents.onHoldEvent.AddListener(this, "OnHold", [this](float t) { OnHold(t); });
    touch->touchEvents.onEndTouchEvent.AddListener(this, "OnEndTouch", [this](float t) { OnEndTouch(t); });
  }
  if (ParticleSystem* star = starParticle.Get()) star->gameObject().SetPosition(gameObject().position());
  onEnable.Invoke();
  if (ParticleSystem* star = starParticle.Get()) star->Play();
  // OnDisable leaves the flag as it is, so a can disabled in mid-stroke would come back with it
  // set and OnHold would never start the jet.
  isPlayParticle_ = false;
}

void Spray::OnDisable() {
  if (TouchController* touch = TouchController::Instance()) {
    touch->touchEvents.onBeganTouchEvent.RemoveListener(this, "OnBeganTouch");
    touch->touchEvents.onHoldEvent.RemoveListener(this, "OnHold");
    touch->touchEvents.onEndTouchEvent.RemoveListener(this, "OnEndTouch");
  }
}

// Painting follows the detector ray: while the jet is on, each frame's hit on a paintable
// sheet is a point of the stroke, in the sheet's texture space.
void Spray::Update() {
  SprayRaycast* raycast = sprayRaycast.Get();
  PaintSphere* sphere = vyrPaintSphere.Get();
  if (!raycast || !sphere || !raycast->IsActiveAndEnabled()) return;
  // Cast before the flag is checked, so the ray runs each frame with the jet on or off.
  bool hit = raycast->Cast();
  if (!isPlayParticle_) return;
  Paintable* sheet = hit ? raycast->raycastHit().collider->GetComponent<Paintable>() : nullptr;
  if (!sheet) {
    // Off the sheet the stroke is broken, so paint resumes as a new stroke instead of joining
    // across the gap.
    sphere->Lift();
    return;
  }
  sphere->PaintAt(*sheet, raycast->raycastHit().textureCoord);
}

}  // namespace sf

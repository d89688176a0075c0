#include "painting/paper.h"

#include <algorithm>
#include <string>

#include "flow/game_manager.h"
#include "flow/ui_manager.h"
#include "input/touch_controller.h"
#include "painting/paper_manager.h"
#include "painting/spray_layer.h"
#include "platform/core/engine.h"
#include "platform/reflect/codecs.h"

namespace sf {

SF_COMPONENT(Paper, Component) {
  // The painting objects are authored on the PaperManager; the sheet's copy is run-time state.
  t.Field("symbolBowl", &Paper::symbolBowl);
  t.Field("symbolStencil", &Paper::symbolStencil);
  t.Field("finishAnim", &Paper::finishAnim);
  t.Field("ratio", &Paper::ratio);
  t.Field("openNextStep", &Paper::openNextStep);
  t.StateOf("levelObjects", [](const Paper& p) { return p.levelObjects; });
  t.StateOf("activeTool", [](const Paper& p) { return p.levelObjects.activeTool; });
  t.StateOf("textureLayer", [](const Paper& p) {
    return std::string(p.textureLayer() ? TypeOfToolName(p.textureLayer()->Tool()) : "");
  });
  // The open step's layer with its run-time values, for whole-game tests; null before step 0.
  t.StateOf("currentLayer", [](const Paper& p) { return DescribeLayer(p.textureLayer()); });
  t.StateOf("lengthStep", [](const Paper& p) { return p.lengthStep; });
  t.StateOf("currentStep", [](const Paper& p) { return p.currentStep; });
  // The open spray part's painted share (null without one), and every ended part's share
  // when its step ended and now, for whole-game tests.
  t.StateOf("paintedShare", [](const Paper& p) {
    std::optional<float> share = p.PaintedShare();
    return share ? Json(*share) : Json(nullptr);
  });
  t.StateOf("endedParts", [](const Paper& p) {
    Json parts = Json::array();
    for (const Paper::EndedPart& e : p.endedParts())
      parts.push_back({{"step", e.step},
                       {"endedAt", e.endedAt},
                       {"atEnd", e.atEnd},
                       {"filledAt", e.filledAt ? Json(*e.filledAt) : Json(nullptr)},
                       {"afterFill", e.afterFill},
                       {"now", p.ShareNow(e)}});
    return parts;
  });
  t.StateOf("filling", [](const Paper& p) { return p.filling(); });
  t.Op("OpenStep", &Paper::OpenStep);
  t.Op("NextStep", static_cast<void (Paper::*)()>(&Paper::NextStep));
  t.Op("NextStep", static_cast<void (Paper::*)(float)>(&Paper::NextStep));
  t.Op("OpenNextStep", &Paper::OpenNextStep);
  t.Op("SliderFull", &Paper::SliderFull);
  t.Op("TouchBegan", &Paper::TouchBegan);
  t.Op("OpenFinishAnim", &Paper::OpenFinishAnim);
}

Json DescribeLayer(const TextureLayer* layer) {
  if (!layer) return Json(nullptr);
  Json out = Json::object();
  out["tool"] = TypeOfToolName(layer->Tool());
  out["isPainting"] = layer->IsPainting();
  out["pressTime"] = layer->PressTime();
  // Rows as the grids are authored: one '0'/'1' string per row, row 0 first.
  if (const auto& cells = layer->cells()) {
    Json rows = Json::array();
    for (int32_t r = 0; r < cells->rows(); ++r) {
      std::string row;
      for (int32_t c = 0; c < cells->columns(); ++c) row += cells->At(r, c) ? '1' : '0';
      rows.push_back(std::move(row));
    }
    out["cells"] = std::move(rows);
  } else {
    out["cells"] = nullptr;
  }
  if (const auto* spray = dynamic_cast<const SprayLayer*>(layer)) {
    out["counter"] = spray->counter;
    out["keepCounter"] = spray->keepCounter;
    out["keepRatio"] = spray->keepRatio;
    out["paintedShare"] = spray->paintedShare ? Json(*spray->paintedShare) : Json(nullptr);
  }
  return out;
}

void Paper::OnCreate() { ClaimInstance(this); }

void Paper::OnEnable() {
  if (TouchController* touch = TouchController::Instance()) {
    // Remembers the controller listened to, so OnDisable removes the listener from that same
    // object even if Instance() answers something else by then.
    touchListened_ = touch;
    touch->touchEvents.onBeganTouchEvent.AddListener(this, "TouchBegan", [this] { TouchBegan(); });
  }
  if (GameManager* gm = GameManager::Instance()) {
    gameListened_ = gm;
    gm->gameEvents.onCompletePaint.AddListener(this, "OpenFinishAnim", [this] { OpenFinishAnim(); });
    gm->gameEvents.onStartGame.AddListener(this, "OpenStep", [this] { OpenStep(0); });
  }
}

void Paper::OnDisable() {
  if (TouchController* touch = touchListened_.Get())
    touch->touchEvents.onBeganTouchEvent.RemoveListener(this, "TouchBegan");
  if (GameManager* gm = gameListened_.Get()) {
    gm->gameEvents.onCompletePaint.RemoveListener(this, "OpenFinishAnim");
    gm->gameEvents.onStartGame.RemoveListener(this, "OpenStep");
  }
  touchListened_.Reset();
  gameListened_.Reset();
}

void Paper::Start() {
  // The copy must come first, since the slider set-up and the step count both read its recipe. It
  // shares the manager's objects but has its own activeTool.
  if (PaperManager* manager = PaperManager::Instance()) levelObjects = manager->levelObjects;
  levelObjects.Start();
  lengthStep = levelObjects.StepCount();
  StartRoutine(CheckNextStep());
}

Paintable* Paper::Sheet() const {
  if (PaintMask* mask = levelObjects.vyrMask.Get())
    if (Paintable* sheet = mask->target()) return sheet;
  if (ColorCounter* counter = levelObjects.colorCounter.Get()) return counter->target();
  return nullptr;
}

int Paper::Tolerance() const {
  const CountedColor* counted = levelObjects.colorLayer.Get();
  return counted ? counted->tolerance : kDefaultColorTolerance;
}

void Paper::SeePart(const TextureLayer& layer, const Texture* mask) {
  openPart_.reset();
  openAllowance_.clear();
  partEnded_ = false;
  remainingFor_.reset();
  openPicture_.reset();
  Paintable* sheet = Sheet();
  if (!layer.isSpray() || !sheet || !mask || mask->empty()) return;
  const Texture& tex = sheet->GetTexture();
  openAllowance_ = MaskAllowance(*mask, tex.width(), tex.height());
  if (openAllowance_.empty()) return;
  openPart_.emplace(openAllowance_, tex.width(), tex.height());
  const Color c = layer.Color();
  openColor_ = ToRgba8(PaintColor{c.r, c.g, c.b, c.a});
}

std::optional<float> Paper::PaintedShare() const {
  Paintable* sheet = Sheet();
  if (!openPart_ || !sheet) return std::nullopt;
  const Texture& tex = sheet->GetTexture();
  // A sheet rebuilt at another size no longer matches the part: the cells decide.
  if (tex.width() != openPart_->width() || tex.height() != openPart_->height()) return std::nullopt;
  return openPart_->Share(tex, openColor_, Tolerance());
}

float Paper::ShareNow(const EndedPart& ended) const {
  Paintable* sheet = Sheet();
  return sheet ? ended.part.Share(sheet->GetTexture(), ended.color, Tolerance()) : 0.0f;
}

void Paper::FinishPart() {
  if (!openPart_ || partEnded_) return;
  partEnded_ = true;
  openPicture_.reset();
  Paintable* sheet = Sheet();
  if (!sheet) return;
  EndedPart ended;
  ended.step = currentStep;
  ended.endedAt = engine().time();
  ended.atEnd = PaintedShare().value_or(0.0f);
  ended.part = *openPart_;
  ended.color = openColor_;
  endedParts_.push_back(std::move(ended));
  // The fill brings every texel of the part to the colour itself, not only those that do
  // not look painted yet: the finished picture is the flat colour, with no spray mottle left.
  FillIn fill(sheet->surface(), openAllowance_, openColor_, /*tolerance=*/0, kFillDuration);
  if (fill.done()) Filled(endedParts_.back());
  else fills_.push_back({sheet, std::move(fill), endedParts_.size() - 1});
}

void Paper::Filled(EndedPart& part) {
  part.filledAt = engine().time();
  part.afterFill = ShareNow(part);
}

void Paper::ShowRemaining(SpriteDisplay& preview) {
  Paintable* sheet = Sheet();
  const TextureLayer* layer = textureLayer();
  if (!openPart_ || partEnded_ || !sheet || !layer) return;
  const PictureRef& picture = layer->VirtualPicture();
  if (!picture || !openPicture_) return;
  // Cut again only when the paint moved since the last cut.
  const std::optional<float> share = PaintedShare();
  if (remainingFor_ && share == remainingFor_ && preview.sprite.texture == remaining_) return;
  const std::shared_ptr<Texture> last = LetGoOfTheCut(&preview);
  remaining_ =
      std::make_shared<Texture>(openPart_->Remaining(*openPicture_, sheet->GetTexture(), openColor_, Tolerance()));
  remainingFor_ = share;
  preview.SetSprite(TextureRef{picture.path, remaining_});
}

std::shared_ptr<Texture> Paper::LetGoOfTheCut(const SpriteDisplay* display) {
  std::shared_ptr<Texture> last = std::move(remaining_);
  const long shown = display && display->sprite.texture == last ? 1 : 0;
  if (last && last.use_count() == 1 + shown) *last = Texture();
  return last;
}

void Paper::Update() {
  const float dt = engine().deltaTime();
  for (Fill& f : fills_)
    if (Paintable* sheet = f.sheet.Get()) {
      f.fill.Advance(sheet->surface(), dt);
      if (f.fill.done()) Filled(endedParts_[f.part]);
    }
  fills_.erase(std::remove_if(fills_.begin(), fills_.end(), [](const Fill& f) { return !f.sheet.Live() || f.fill.done(); }),
               fills_.end());
}

bool Paper::isFill() {
  TextureLayer* layer = textureLayer();
  if (!layer) return false;
  // An ended part is whole once its fill is done; later tests of the layer see it so.
  if (auto* spray = dynamic_cast<SprayLayer*>(layer))
    spray->paintedShare = partEnded_ ? std::optional<float>(1.0f) : PaintedShare();
  CountedColor* counted = levelObjects.colorLayer.Get();
  return layer->IsFill(counted ? counted->ratio() : 0.0f);
}

void Paper::OpenStep(int32_t stepId) {
  const PaperTable* recipe = levelObjects.paperTable.get();
  if (!recipe || stepId < 0 || stepId >= recipe->StepCount()) return;
  std::shared_ptr<ToolTable> table = recipe->toolTables[static_cast<size_t>(stepId)];
  if (!table) return;

  openNextStep.Invoke();
  currentStep = stepId;
  const std::shared_ptr<TextureLayer> previous = std::move(textureLayer_);
  // Aliased on the table, so the layer lives as long as the sheet holds it.
  textureLayer_ = std::shared_ptr<TextureLayer>(table, table->GetLayer());
  const TextureLayer& layer = *textureLayer_;
  levelObjects.ActiveNextTool(layer);
  // What the display showed (the last cut, or the last step's whole preview) goes before the
  // next pictures are decoded, its texture held (empty) until the display shows the next one.
  SpriteDisplay* display = levelObjects.virtualTexture.Get();
  const std::shared_ptr<Texture> lastCut = LetGoOfTheCut(display);
  const std::shared_ptr<const Texture> lastShown =
      previous && display ? previous->VirtualPicture().LetGo(display->sprite.texture) : nullptr;
  {
    // The mask is decoded once for the sheet's limit and the part's outline, and let go
    // before the preview is decoded.
    const std::shared_ptr<const Texture> mask = layer.Texture().Pixels();
    levelObjects.UpdateMask(layer);
    SeePart(layer, mask.get());
  }
  levelObjects.UpdatePreview(layer);
  // Shared with the preview display while it shows the whole picture.
  if (openPart_) openPicture_ = layer.VirtualPicture().Pixels();
  if (currentStep != 0)
    if (UIManager* ui = UIManager::Instance()) ui->SliderUp();
}

void Paper::NextStep() {
  TextureLayer* layer = textureLayer();
  if (!layer) return;
  if (IsInvoking("OpenNextStep") || IsInvoking("SliderFull")) return;
  const bool last = static_cast<int64_t>(currentStep) + 1 >= lengthStep;
  const bool remove = layer->RemoveAllSymbol();
  FinishPart();
  if (remove) {
    if (SymbolController* bowl = symbolBowl.Get()) bowl->ClearAll();
    if (SymbolController* stencil = symbolStencil.Get()) stencil->ClearAll();
    Invoke(last ? "SliderFull" : "OpenNextStep", kClearDelay);
    return;
  }
  if (last) SliderFull();
  else OpenStep(currentStep + 1);
}

// The value is ignored; the parameter lets events that carry a float, such as the press time
// lists, call this.
void Paper::NextStep(float) {
  if (isFill()) NextStep();
}

void Paper::OpenNextStep() {
  // Guards the addition against overflow; OpenStep itself turns down an id past the end.
  if (currentStep < INT32_MAX) OpenStep(currentStep + 1);
}

void Paper::SliderFull() {
  if (UIManager* ui = UIManager::Instance()) ui->SliderFull();
}

void Paper::TouchBegan() { levelObjects.StartTouch(); }

void Paper::OpenFinishAnim() {
  if (Animator* anim = finishAnim.Get()) anim->SetEnabled(true);
}

Routine Paper::CheckNextStep() {
  while (!textureLayer()) co_await EndOfFrame{};
  for (;;) {
    co_await WaitForSeconds{kTestInterval};
    TextureLayer* layer = textureLayer();
    if (!layer || !layer->isSpray()) continue;
    const bool painting = layer->IsPainting();
    engine().Log(std::string("Paint") + (painting ? "True" : "False"));
    // The value of the previous test: the preview shows while the coverage stands still.
    PaperManager* manager = PaperManager::Instance();
    const LevelObjects& objects = manager ? manager->levelObjects : levelObjects;
    if (SpriteDisplay* preview = objects.virtualTexture.Get()) {
      // Back in view, it shows only what is still to paint.
      if (!painting) ShowRemaining(*preview);
      preview->gameObject().SetActive(!painting);
    }
    if (isFill()) NextStep();
  }
}

}  // namespace sf

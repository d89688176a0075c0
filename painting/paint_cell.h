#pragma once
// An invisible contact volume over one cell of a spray step's grid. Once things have stayed
// in contact with it for 0.1 s in total since the step opened, every further contact frame
// marks its cell of the open layer as sprayed.
#include "painting/paint_cell_info.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/display.h"

namespace sf {

class PaintCube : public Component {
 public:
  static constexpr float kMarkTime = 0.1f;  // the cell's own threshold, seconds of contact

  Ref<PaintCubeInfo> info;
  GridLocation location;        // first frame: copied from info
  Ref<MeshDisplay> meshRenderer;  // first frame: the cell's own display, switched off
  float pressTime = 0;          // contact time gathered since the step opened
  Color clear;                  // authored; nothing reads it
  Color fill;                   // authored; nothing reads it

  // One contact frame: gathers the frame time and, past the threshold, clears the cell of
  // the open layer (spray layers only; others ignore it). A cell whose info is missing
  // marks nothing.
  void TouchOver();
  void ResetPressTime() { pressTime = 0; }

  void Start() override;
  void OnContactStay(Collider& other) override;

 private:
  bool located_ = false;
};

}  // namespace sf

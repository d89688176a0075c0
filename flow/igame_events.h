#pragma once
// What both hubs announce, in slot order. The timed variants request a delayed call of the
// plain one under its own name ("InvokeWin", "InvokeLose"), so those must stay registered.
namespace sf {

class IGameEvents {
 public:
  virtual ~IGameEvents() = default;
  virtual void InvokeLoadScene() = 0;
  virtual void InvokeStartGame() = 0;
  virtual void InvokeWin() = 0;
  virtual void InvokeWin(float time) = 0;
  virtual void InvokeLose() = 0;
  virtual void InvokeLose(float time) = 0;
};

}  // namespace sf

// The round's pause control: a HUD button that opens the pause panel (resume,
// restart, home, music and sound). While the panel is open the game clock is
// held, so nothing moves and no timer runs. Offered only while the round is
// undecided; once it is decided the result panels take over.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"

namespace pinfall {

class PauseMenu : public pf::Component {
 public:
  static constexpr const char* kClockHold = "pause";

  pf::ObjRef pauseButton;  // the HUD control; hidden once the round is decided
  pf::ObjRef pausePanel;
  pf::Ref<pf::Image> musicImg;
  pf::Ref<pf::Image> soundImg;
  pf::Sprite onBtn;
  pf::Sprite offBtn;
  bool isPaused = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void PauseGame();
  void ResumeGame();
  // A new round of the same level from a freshly loaded game scene, as a
  // replay is; no life is spent.
  void RestartLevel();
  void BackHome();
  void ToggleMusic();
  void ToggleSound();

 private:
  void ShowSettings();
  bool RoundOpen() const;
  void Pulse();
  bool pulsing_ = false;
  double pulseStart_ = 0;
};

}  // namespace pinfall

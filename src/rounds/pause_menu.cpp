#include "rounds/pause_menu.h"
#include "audio/sound_settings.h"
#include "platform/core/portable_math.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"
#include "rounds/game_manager.h"

namespace pinfall {

void PauseMenu::Start() { ShowSettings(); }

bool PauseMenu::RoundOpen() const {
  return !GameManager::RoundOver();
}

void PauseMenu::Update() {
  // The result panels lead on from a decided round.
  if (!RoundOpen()) {
    if (auto* b = pauseButton.get(); b && b->activeSelf()) b->SetActive(false);
  }
  Pulse();
}

// A round that stands still offers a restart: the button beats gently
// (about 1.25 times a second) until the next move or the pause.
void PauseMenu::Pulse() {
  pf::GameObject* b = pauseButton.get();
  if (!b) return;
  auto* gm = GameManager::instance.get();
  bool stalled = gm && gm->isStalled && RoundOpen() && !isPaused;
  if (stalled) {
    float beat = 0.5f - 0.5f * pf::Cos(float(engine().time() - pulseStart_) * 2.5f * 3.14159265f);
    float s = 1.0f + 0.14f * beat;
    b->SetLocalScale({s, s, 1});
    pulsing_ = true;
  } else if (pulsing_) {
    b->SetLocalScale({1, 1, 1});
    pulsing_ = false;
  }
  if (!stalled) pulseStart_ = engine().time();
}

void PauseMenu::OnDestroy() {
  // A scene change must never leave the next scene frozen.
  if (isPaused) engine().ReleaseGameTime(kClockHold);
}

void PauseMenu::PauseGame() {
  if (isPaused || !RoundOpen()) return;
  isPaused = true;
  engine().HoldGameTime(kClockHold);
  ShowSettings();
  if (auto* p = pausePanel.get()) p->SetActive(true);
}

void PauseMenu::ResumeGame() {
  if (!isPaused) return;
  isPaused = false;
  engine().ReleaseGameTime(kClockHold);
  pf::GameObject* p = pausePanel.get();
  if (!p) return;
  // The closing animation hides the panel when it ends.
  if (auto* a = p->GetComponent<pf::Animator>()) a->SetTrigger("Close");
  else p->SetActive(false);
}

void PauseMenu::RestartLevel() {
  if (isPaused) {
    isPaused = false;
    engine().ReleaseGameTime(kClockHold);
  }
  engine().LoadScene("MainGame");
}

void PauseMenu::BackHome() {
  if (isPaused) {
    isPaused = false;
    engine().ReleaseGameTime(kClockHold);
  }
  engine().LoadScene("MainHome");
}

void PauseMenu::ToggleMusic() {
  ToggleSetting(engine().prefs(), "Music");
  ApplySoundSettings(engine().prefs());
  ShowSettings();
}

void PauseMenu::ToggleSound() {
  ToggleSetting(engine().prefs(), "Sound");
  ApplySoundSettings(engine().prefs());
  ShowSettings();
}

// Only shows the stored settings: the sound manager keeps the mute state the
// home screen gave it.
void PauseMenu::ShowSettings() {
  const pf::PrefStore& prefs = engine().prefs();
  if (auto* img = musicImg.get()) img->sprite = prefs.GetInt("Music") == 1 ? onBtn : offBtn;
  if (auto* img = soundImg.get()) img->sprite = prefs.GetInt("Sound") == 1 ? onBtn : offBtn;
}

}  // namespace pinfall

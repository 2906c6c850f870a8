// A particle effect on a scene object (fire, sparkle, melting, flames). Its
// look is a name the renderer draws; this runtime keeps whether and how long
// it plays, and traces each start.
#pragma once
#include <string>
#include "platform/scene/component.h"

namespace pf {

class ParticleSystem : public Component {
 public:
  // Editable fields.
  std::string look;       // what the renderer draws ("fire", "sparkle", ...)
  float duration = 1;     // seconds one play lasts
  bool loop = false;      // plays until stopped
  bool playOnAwake = false;

  void Awake() override;
  void Update() override;

  // Starts from the beginning (a playing effect restarts).
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }  // seconds since the last Play

 private:
  bool playing_ = false;
  float time_ = 0;
};

void RegisterEffectTypes();

}  // namespace pf

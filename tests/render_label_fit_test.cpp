// Every label of every scene fits its box, measured with the game's font:
// the box of a button's label is the button, a free label may not leave the
// canvas. The renderer shrinks what would spill; the content is made so that
// no label has to shrink much (a label shrunk below 80% reads as a mistake).
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <string>
#include "game/game.h"
#include "platform/render/atlas.h"
#include "platform/render/font.h"
#include "platform/render/frame_builder.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

TEST(RenderLabelFit, EveryLabelOfEverySceneFitsItsBox) {
  pf::Atlas atlas;
  pf::Font font;
  std::string err;
  if (!font.Load(pf::RenderSettings{}.fontPath, atlas, &err)) GTEST_SKIP() << "no font: " << err;
  pinfall::RegisterAllTypes();
  int labels = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::string(PINFALL_CONTENT_DIR) + "/scenes")) {
    const std::string scene = entry.path().stem().string();
    SCOPED_TRACE(scene);
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    pf::Engine engine(cfg);
    engine.prefs().SetInt("CurrentLevel", 1);
    ASSERT_TRUE(engine.LoadSceneNow(scene, &err)) << err;
    // Inactive panels too: every label that can ever show.
    std::function<void(pf::GameObject&)> walk = [&](pf::GameObject& o) {
      if (auto* t = o.GetComponent<pf::Text>(); t && !t->text.empty()) {
        ++labels;
        pf::Vec2 box = pf::UiLabelBox(o);
        float size = pf::FitFontSize(font, t->text, float(t->fontSize), box);
        float width = font.LineWidth(t->text, 0, t->text.find('\n') == std::string::npos ? t->text.size() : t->text.find('\n')) /
                      pf::Font::kBakedSize * float(t->fontSize);
        EXPECT_GE(size, 0.8f * float(t->fontSize))
            << o.PathName() << " \"" << t->text << "\" is " << width << " wide at size " << t->fontSize << " in a box of "
            << box.x << " by " << box.y;
      }
      for (auto* c : o.children()) walk(*c);
    };
    for (auto* root : engine.RootObjects()) walk(*root);
  }
  EXPECT_GT(labels, 30);
}

// Registers the UI components and their editable fields.
#include "platform/content/template.h"
#include "platform/ui/ui.h"

namespace pf {

// The strings are the names the registry knows types and fields by, separate from the C++ members
// they point to. Renaming a string breaks content that uses it, while a renamed member only needs
// its pointer updated here.
void RegisterUiTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<SpriteRenderer>("SpriteRenderer")
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("size", &SpriteRenderer::size)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("sortingLayer", &SpriteRenderer::sortingLayer);
  // An Animator on the same object takes the alpha in `color` as its rest value in Awake, then
  // overwrites it while clips play.
  r.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("fillAmount", &Image::fillAmount)
      .Field("size", &Image::size);
  r.Register<Text>("Text")
      .Field("text", &Text::text)
      .Field("color", &Text::color)
      .Field("fontSize", &Text::fontSize);
  r.Register<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("modal", &Canvas::modal);
  // `interactable` is also written at run time by ShowAvailable, which replaces the value set
  // here.
  r.Register<Button>("Button")
      .Field("target", &Button::target)
      .Field("component", &Button::component)
      .Field("operation", &Button::operation)
      .Field("argument", &Button::argument)
      .Field("interactable", &Button::interactable)
      .Field("size", &Button::size);
  r.Register<ModalPanel>("ModalPanel")
      .Field("size", &ModalPanel::size)
      .Field("closeTarget", &ModalPanel::closeTarget)
      .Field("closeComponent", &ModalPanel::closeComponent)
      .Field("closeOperation", &ModalPanel::closeOperation)
      .Field("dim", &ModalPanel::dim);
}

}  // namespace pf

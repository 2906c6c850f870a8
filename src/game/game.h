// Registers every behaviour of the game (and the engine's own types), and
// the game's physics layers.
#pragma once
namespace pinfall {
void RegisterAllTypes();
// The names of the game's physics layers; RegisterAllTypes calls it first.
void RegisterGameLayers();
}  // namespace pinfall

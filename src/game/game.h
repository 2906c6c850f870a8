// Registers every behaviour of the game (and the engine's own types).
#pragma once
namespace pinfall { void RegisterAllTypes(); }

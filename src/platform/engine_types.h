// Registers the engine's own component types and their editable fields.
#pragma once
namespace pf { void RegisterEngineTypes(); }

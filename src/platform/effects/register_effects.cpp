// Registers this folder's component types; filled in as they are built.
namespace pf { void RegisterEffectTypes() {} }

// Registers the animation player's component types; filled in as they are built.
namespace pf { void RegisterAnimatorTypes() {} }

// Registers this subsystem's behaviours with the content loader.
namespace pinfall { void RegisterAudioTypes() {} }

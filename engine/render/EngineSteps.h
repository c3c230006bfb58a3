// The engine start-up steps of the libraries above the core: surface loaders, mesh loaders, the
// registry of video drivers, the scene-object allocator and the collision-tree allocator.
#pragma once

// Registers the five steps with the engine start-up, in their order, and the debug drawing of the
// libraries below; a second call does nothing.
// Once the engine is up each step runs as it is registered, so the order holds either way. Runs
// from a static initialiser of the video device's file; tests may call it first.
void RegisterEngineSteps();

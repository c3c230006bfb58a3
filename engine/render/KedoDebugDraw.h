// Debug drawing through the camera for the libraries below the renderer: the boxes of bounding
// spheres (and so of collision shapes and rigid bodies) and the outlines of collision soups.
#pragma once

// Registers the box and outline drawing with the core and the scene libraries. Runs with the
// engine start-up steps; tests may call it first. A second call changes nothing.
void InstallDebugDrawing();

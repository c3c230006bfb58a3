// Where the chase camera sits behind a unit and how stiffly it follows: the camera settings a unit's
// class hands out, read by the game camera.
#pragma once

struct CameraInfo {
    float offsetX = 0.0f;
    float offsetY = 4.0f;
    float offsetZ = 0.0f;
    float angle = 0.5f;
    float distance = 20.0f;
    float eyeRatio = 1.0f;
    float positionTension = 10.0f;
    float yawTension = 3.0f;
    float pitchTension = 10.0f;
};

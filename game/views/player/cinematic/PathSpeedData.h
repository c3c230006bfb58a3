// How a run of cut-scene nodes made from one path is timed: the path's speed kind, the run's last
// node and total time, and, once its curves are built, the distance it covers and its last key.
#pragma once

class CinInfo;

struct PathSpeedData {
    // 0: node by node; 1 constant speed; 2 accelerating; 3 braking; 4 both; 5 fast at both ends;
    // 6 marks the look-ahead chain of a turning camera.
    int type = 0;
    CinInfo* last = nullptr;
    float time = 0.0f;
    float distance = 0.0f;
    float lastKey = 0.0f;
};

// The parts of a unit the application core touches. (Stand-in: the values only.)
#pragma once

class StatusData {
public:
    void SetHull(float value) { hull = value; }
    float GetHull() const { return hull; }

private:
    float hull = 0.0f;
};

class Physics {
public:
    void SetVelocForward(float value) { velocForward = value; }
    float GetVelocForward() const { return velocForward; }

private:
    float velocForward = 0.0f;
};

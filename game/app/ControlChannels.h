// The channels of a unit's message ports: what its driver (the player's controller, the computer's
// controllers, the scripts) tells the unit's physics, turrets and weapons each step. Senders and
// receivers both name them from here.
#pragma once

namespace ControlChannel {

enum : unsigned int {
    // The sticks, each -1..1 as a float. A turret turns by the strafe channel.
    kThrottle = 0,
    kStrafe = 1,
    kPitch = 2,
    kSteer = 3,
    // The three fire buttons, 0 or 1; a weapon's recoil part takes its kick on the first.
    kFirePrimary = 5,
    kFireSecondary = 6,
    kFireSpecial = 7,
    // 0 or 1: a craft lands, a turret fires, a computer-driven unit deploys.
    kLand = 8,
    kTurretFire = kLand,
    // A scripted animation: the animation's name CRC (0 stops it), a rate factor as a float and a
    // play count.
    kAnimName = 10,
    kAnimRate = 11,
    kAnimCount = 12,
    // The object aimed at or followed (null for none).
    kTarget = 13,
    // A weapon's aim offset, packed by the player's controller.
    kAim = 14,
};

} // namespace ControlChannel

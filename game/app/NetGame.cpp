/*
 * Packs a player's controls into nine bytes and back, and delays whole moves through a static
 * ring. Submit writes at tail, LoadNext copies the move at head into turn, and GetPad and GetTurn
 * give access to that copy, not to the ring. Equal head and tail mean an empty ring, so at most 63
 * of the 64 slots are in use.
 */
#include "game/app/NetGame.h"

#include "engine/core/KedoConfig.h"
#include "host/os/OS.h"

#include <cstring>

NetGame::Move NetGame::turns[NetGame::kRingSize];
int NetGame::head = 0;
int NetGame::tail = 0;
NetGame::Move NetGame::turn;
int NetGame::lagTurns = 0;

namespace {

// Scaled by 64 and cut toward zero, kept to its low 8 bits.
uint8_t PackAxis(float value) {
    float scaled = value * 64.0f;
    // Out-of-range inputs would make the conversion undefined; the byte keeps only 8 bits anyway.
    if (!(scaled > -2147483648.0f)) scaled = 0.0f;
    // This is the largest float below 2^31, so the cast stays defined. Its low byte is 0x80, so an
    // input of 1e30 unpacks as -2.0. The negated test above also turns NaN into 0.
    if (scaled > 2147483520.0f) scaled = 2147483520.0f;
    return uint8_t(int32_t(scaled) & 0xFF);
}

float UnpackAxis(uint8_t byte) {
    // Multiplying by 1/64 is exact, and the signed byte limits results to -2.0..1.984375.
    return float(int8_t(byte)) * 0.015625f;
}

} // namespace

void Pack(const SIM_CONTROLS& c, GamePad& pad) {
    pad.bytes[0] = PackAxis(c.throttle);
    pad.bytes[1] = PackAxis(c.steer);
    pad.bytes[2] = PackAxis(c.pitch);
    pad.bytes[3] = PackAxis(c.strafe);
    pad.bytes[4] = PackAxis(c.look);
    pad.bytes[5] = PackAxis(c.menu_x);
    pad.bytes[6] = PackAxis(c.menu_y);
    const bool flags[8] = {c.fire_primary, c.fire_secondary, c.fire_special,  c.zoom,
                           c.squad_attack, c.squad_break,    c.squad_regroup, c.squad_hold};
    uint8_t byte7 = 0;
    for (int i = 0; i < 8; ++i) {
        if (flags[i]) byte7 |= uint8_t(0x80 >> i);
    }
    pad.bytes[7] = byte7;
    pad.bytes[8] = uint8_t((c.target_lock ? 0x80 : 0) | (c.camera_toggle ? 0x40 : 0));
}

void Unpack(const GamePad& pad, SIM_CONTROLS& c) {
    // Clears the fields that the nine bytes do not carry.
    c = SIM_CONTROLS{};
    c.throttle = UnpackAxis(pad.bytes[0]);
    c.steer = UnpackAxis(pad.bytes[1]);
    c.pitch = UnpackAxis(pad.bytes[2]);
    c.strafe = UnpackAxis(pad.bytes[3]);
    c.look = UnpackAxis(pad.bytes[4]);
    c.menu_x = UnpackAxis(pad.bytes[5]);
    c.menu_y = UnpackAxis(pad.bytes[6]);
    uint8_t b = pad.bytes[7];
    c.fire_primary = b & 0x80;
    c.fire_secondary = b & 0x40;
    c.fire_special = b & 0x20;
    c.zoom = b & 0x10;
    c.squad_attack = b & 0x08;
    c.squad_break = b & 0x04;
    c.squad_regroup = b & 0x02;
    c.squad_hold = b & 0x01;
    c.target_lock = pad.bytes[8] & 0x80;
    c.camera_toggle = pad.bytes[8] & 0x40;

    // The menu stick doubles as the squad-order selector; it only ever adds an order.
    float ax = c.menu_x < 0.0f ? -c.menu_x : c.menu_x;
    float ay = c.menu_y < 0.0f ? -c.menu_y : c.menu_y;
    if (ax > ay) {
        // A stick byte of 8 is exactly 0.125 and gives no order; 9 (0.140625) is the first that
        // does.
        if (c.menu_x > 0.125f)
            c.squad_hold = true;
        else if (c.menu_x < -0.125f)
            c.squad_break = true;
    } else {
        if (c.menu_y > 0.125f)
            c.squad_attack = true;
        else if (c.menu_y < -0.125f)
            c.squad_regroup = true;
    }
}

void NetGame::Init() {
    head = 0;
    tail = 0;
    std::memset(&turn, 0, sizeof(turn));
    SetLagTurns(GetConfigInt("lagTurns", true));
}

void NetGame::SetLagTurns(int value) {
    // A lag of 63 would need 64 queued moves before a release, one more than the ring accepts, so
    // LoadNext would fail forever.
    int clamped = value < 0 ? 0 : value > kMaxLagTurns ? kMaxLagTurns : value;
    if (clamped != value) {
        host::os::Report("config.ini: lagTurns %d is outside 0..%d; using %d\n", value, kMaxLagTurns,
                         clamped);
    }
    lagTurns = clamped;
}

void NetGame::Turns::Submit(const Move& move) {
    // A full ring would overwrite the oldest held move and make the queue look empty: drop the
    // newest instead (with lagTurns clamped this only happens if nothing consumes moves).
    if (Queued() == kRingSize - 1) {
        host::os::Report("NetGame: turn ring full; move dropped\n");
        return;
    }
    turns[tail] = move;
    tail = (tail + 1) % kRingSize;
}

int NetGame::Turns::Queued() {
    // The second form covers a wrapped tail: head 60 and tail 3 give 3 + 64 - 60 = 7.
    return tail >= head ? tail - head : tail + kRingSize - head;
}

bool NetGame::Turns::LoadNext() {
    if (Queued() < lagTurns + 1) return false;
    // Copied out because advancing head frees the slot for a later Submit.
    turn = turns[head];
    head = (head + 1) % kRingSize;
    return true;
}

GamePad* NetGame::Turns::GetPad(int player) {
    if (player < 0 || player > 3) return nullptr;
    return &turn.pad[player];
}

const NetGame::Move& NetGame::Turns::GetTurn() {
    return turn;
}

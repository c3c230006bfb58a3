// Shared by the state layer's files only: the writable state, change tracking, reporting of bad
// arguments and the display-list recorder's hooks.
#pragma once

#include "host/gx/GXBackend.h"
#include "host/gx/GXState.h"
#include <cstdint>

namespace host::gx::detail {

State& MutableState();

// A draw-affecting change: a new serial, so the back end stops batching and the shader key is
// rebuilt at the next primitive.
inline void Touch() {
    ++MutableState().serial;
}

// A change to what the shader key is built from: a new serial and a new key serial, so the key is
// rebuilt at the next primitive (and only then).
inline void TouchKey() {
    ++MutableState().keySerial;
    Touch();
}

// Writes a setting; true when its value changed. The setters of key settings call TouchKey only
// then: models set the same material again before each draw.
template <typename T, typename V>
inline bool Assign(T& field, V value) {
    const T v = static_cast<T>(value);
    if (field == v) return false;
    field = v;
    return true;
}

// Reports "<call>: <what>" once per call and problem until Init; returns false so that callers can
// write `if (!ok) return Bad("SetTevOp", "stage out of range");`.
bool Bad(const char* call, const char* what);
// Forgets what was reported (Init).
void ForgetReports();

// Vertex-descriptor changes since the last primitive (the recorder writes them into the list).
void MarkDescDirty();
void MarkFmtDirty(uint32_t fmt);
void ResetVertexPath();

// Display-list recording: true while a list is open. Recorded calls go through these.
bool Recording();
// Writes a primitive's header (with the descriptor and format records when they changed) and
// then its vertex bytes into the open list.
void RecordBegin(Primitive primitive, uint32_t fmt, uint16_t count, bool descDirty, bool fmtDirty);
void RecordBytes(const void* data, uint32_t bytes);
// The place of the open primitive's `bytes` vertex bytes in the list, taken at once so that the
// writes go straight there; null when the list has no room for them (each write then goes through
// RecordBytes, which reports the overflow). Dropping the primitive gives the place back.
uint8_t* RecordReserve(uint32_t bytes);
// The open primitive is complete, or is dropped: a dropped one is taken out of the list again.
void RecordPrimitiveDone();
void RecordPrimitiveDropped();
void RecordArray(uint32_t attr, const void* base, uint8_t stride);
void RecordMatrix(uint8_t kind, const float* rows, uint32_t rowCount, uint32_t id);
void ResetDisplayList();

// The vertex size in bytes of format `fmt` with the current descriptor; 0 when the descriptor
// cannot be drawn (no position).
uint32_t VertexSize(uint32_t fmt);
// Applies a recorded descriptor or format (the interpreter).
void ApplyDesc(const AttrType (&desc)[VA_MAX_ATTR]);
void ApplyFmt(uint32_t fmt, const VtxAttrFmt (&attrs)[VA_MAX_ATTR]);
// Decodes `count` vertices of `fmt` from `data` and draws them.
void DrawVertices(Primitive primitive, uint32_t fmt, uint32_t count, const uint8_t* data);

// Matrix loads shared by the calls and the display-list interpreter.
void ApplyPosMtx(const float* rows, uint32_t id);
void ApplyNrmMtx(const float* rows3x3, uint32_t id);
void ApplyTexMtx(const float* rows, uint32_t rowCount, uint32_t id);

} // namespace host::gx::detail

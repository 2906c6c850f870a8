// Sine, cosine, arc tangent and exponential that give the same bits on every
// platform. The C libraries differ in the last bit for some arguments (glibc
// and the browser's musl do), and one bit is enough for a replay to drift, so
// the game and the physics use these instead of the library's.
//
// Each function works in double with only +, -, *, / and sqrt, which IEEE 754
// fixes exactly, then rounds once to float. The results are within half a unit
// in the last place plus a hair, and are the same everywhere by construction.
//
// The same definitions also stand in for the C library's sinf, cosf, sincosf,
// atan2f, atanf and expf in every executable that links the engine, so that
// Box2D (a shared library on the desktop, built from source for the web)
// steps its bodies with the same maths as the game.
#pragma once

namespace pf {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float& sn, float& cs);
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);

}  // namespace pf

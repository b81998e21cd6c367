#pragma once

// The small single-precision colour records that the measurement library passes around.
// Plain values: fields in this order, copied freely. XYZ is on the Y = 100 scale.

struct XYZCol
{
    float X;
    float Y;
    float Z;
};

struct LABCol
{
    float L;
    float a;
    float b;
};

// Hue in degrees 0..360.
struct LCHCol
{
    float L;
    float C;
    float h;
};

// Scale set by the producer: 0..255 in measurement sets.
struct RGBCol
{
    float R;
    float G;
    float B;
};

// Percent 0..100.
struct CMYKCol
{
    float C;
    float M;
    float Y;
    float K;
};

struct xyYCol
{
    float x;
    float y;
    float Y;
};

struct HSVCol
{
    float H;
    float S;
    float V;
};

#pragma once

#include <QVector3D>
#include <QVector4D>

// One vertex of the gamut view exactly as it is uploaded to the GPU: position in scene
// coordinates, a normal that is always zero, and an RGBA colour 0..1. 40 bytes, no padding.
struct VertexData
{
    QVector3D position;
    QVector3D normal;
    QVector4D color;
};

static_assert(sizeof(VertexData) == 40, "the vertex buffer layout is 40 bytes per vertex");

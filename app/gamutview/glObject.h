#pragma once

#include "app/gamutview/VertexData.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QString>
#include <QVector>

// One drawable of the gamut view: its vertices and 16-bit indices, their GPU buffers and its
// own shader program. Every operation needs the view's GL context current.
//
// Render types: 0 flat, 1 wireframe, 2 points, 3 transparent, 4 hidden; any other value
// draws nothing. Quads are drawn as two triangles of the same winding, so the view works on
// contexts without the quad primitive.
class glObject : protected QOpenGLFunctions
{
public:
    static constexpr GLenum Quads = 0x0007; // the quad primitive of the fixed-function era

    glObject();
    glObject(const glObject&) = delete;
    glObject& operator=(const glObject&) = delete;

    void setRenderType(int renderType);
    void draw(QMatrix4x4& mvp);
    void initBuffers();
    void initShaders(QString vertexFile, QString fragmentFile);
    void destroy();

    // The number of indices the index buffer holds (quads turned into triangles).
    int uploadedIndexCount() const { return uploadedCount; }

    bool hasNormals = false;
    bool hasColors = false;
    int renderType = 0;
    GLenum drawMode = Quads;
    bool needsUpdate = false;
    QVector<VertexData> vertices;
    QVector<quint16> indices;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    QOpenGLShaderProgram program;

private:
    bool drawsTriangles() const;

    int uploadedCount = 0;
};

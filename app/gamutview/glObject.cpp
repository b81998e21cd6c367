/*
 * Keeps one drawable's geometry in two GL buffers and draws it with its own shader program.
 * setRenderType picks a draw mode and flags the geometry for upload; initBuffers uploads the
 * vertices and indices, splitting quads into triangles; draw binds the buffers, the 40-byte vertex
 * layout and the mvp matrix for one glDrawElements call. The index buffer's layout depends on the
 * draw mode at upload time, so initBuffers has to run again after the mode changes.
 */
#include "app/gamutview/glObject.h"

#include <cstddef>

glObject::glObject()
{
    // The function pointers and buffer names are resolved here, so the view's context must already
    // be current when an object is made.
    initializeOpenGLFunctions();
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
}

void glObject::setRenderType(int type)
{
    // Type 4 stores only the type and leaves drawMode and needsUpdate as they were, so showing the
    // object again draws the last upload; an unknown type still asks for an upload.
    renderType = type;
    switch (type) {
    case 0:
    case 3:
        drawMode = Quads;
        break;
    case 1:
        drawMode = GL_LINES;
        break;
    case 2:
        drawMode = GL_POINTS;
        break;
    case 4:
        return; // hiding keeps the geometry
    default:
        break;
    }
    needsUpdate = true;
}

bool glObject::drawsTriangles() const
{
    return drawMode == Quads && (renderType == 0 || renderType == 3);
}

void glObject::initBuffers()
{
    // The old pair of buffers is deleted before new names are made, so calling this again does not
    // leak the previous pair.
    destroy();
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(VertexData)), vertices.constData(),
                 GL_STATIC_DRAW);

    QVector<quint16> upload;
    if (drawsTriangles()) {
        // Each full quad of four indices becomes two triangles that share its first vertex:
        // 0,1,2,3 gives 0,1,2,0,2,3. Indices left over short of a full quad are dropped.
        upload.reserve(indices.size() / 4 * 6);
        for (int q = 0; q + 3 < indices.size(); q += 4) {
            const quint16* v = indices.constData() + q;
            upload << v[0] << v[1] << v[2] << v[0] << v[2] << v[3];
        }
    } else {
        upload = indices;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(upload.size() * sizeof(quint16)), upload.constData(),
                 GL_STATIC_DRAW);
    // draw uses this count rather than indices.size(), because splitting quads makes the upload
    // half as large again: 8 quad indices upload as 12.
    uploadedCount = upload.size();
}

void glObject::initShaders(QString vertexFile, QString fragmentFile)
{
    if (!program.addShaderFromSourceFile(QOpenGLShader::Vertex, vertexFile))
        return;
    if (!program.addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentFile))
        return;
    program.link();
}

void glObject::destroy()
{
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
    // Zero names are ignored by glDeleteBuffers, so a second destroy deletes nothing.
    vertexBuffer = 0;
    indexBuffer = 0;
}

void glObject::draw(QMatrix4x4& mvp)
{
    if (indices.isEmpty() || uploadedCount == 0 || renderType == 4)
        return;
    GLenum primitive;
    switch (renderType) {
    case 0:
    case 3:
        primitive = drawsTriangles() ? GLenum(GL_TRIANGLES) : drawMode;
        break;
    case 1:
        primitive = GL_LINES;
        break;
    case 2:
        primitive = GL_POINTS;
        break;
    default:
        return;
    }
    // A shader that failed to load leaves the program unlinked, and draw then does nothing.
    if (!program.isLinked() || !program.bind())
        return;
    program.setUniformValue("mvp_matrix", mvp);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // An attribute the shaders do not declare gets location -1 and is skipped. The stride is the
    // 40-byte VertexData, so position, normal and colour start at offsets 0, 12 and 24.
    const auto bindAttribute = [this](const char* name, int offset, int size) {
        const int location = program.attributeLocation(name);
        if (location < 0)
            return -1;
        program.enableAttributeArray(location);
        program.setAttributeBuffer(location, GL_FLOAT, offset, size, int(sizeof(VertexData)));
        return location;
    };
    const int position = bindAttribute("a_position", int(offsetof(VertexData, position)), 3);
    const int normal = hasNormals ? bindAttribute("a_normal", int(offsetof(VertexData, normal)), 3) : -1;
    const int color = hasColors ? bindAttribute("a_color", int(offsetof(VertexData, color)), 4) : -1;

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The indices are 16-bit, so at most 65536 vertices can be addressed.
    glDrawElements(primitive, uploadedCount, GL_UNSIGNED_SHORT, nullptr);

    // Disabling the arrays again keeps this object's attribute state out of the next object's
    // draw.
    for (int location : {position, normal, color})
        if (location >= 0)
            program.disableAttributeArray(location);
    program.release();
}

/*
 * Holds the gamut scene's five GL objects, one point cloud and four profile hulls, along with the
 * inputs each one is built from. Setters store an input and flag only the matching object.
 * drawProfilesGeometry rebuilds each flagged object through a GamutMeshBuilder, uploads its
 * buffers and then draws them. The engine must be made, drawn and destroyed with its GL context
 * current, because the constructor resolves GL functions and loads shaders and the destructor
 * frees buffers.
 */
#include "app/gamutview/GeometryEngine.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/gamutview/GamutMeshBuilder.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QOpenGLContext>

// Q_INIT_RESOURCE must be used outside any namespace, and in a static library nothing else
// pulls the compiled shader resource into the program.
static void initShaderResources()
{
    Q_INIT_RESOURCE(gamutview_shaders);
}

GeometryEngine::GeometryEngine()
{
    // This needs a current context. It must come before any GL call below.
    initializeOpenGLFunctions();
    // This must come before initShaders further down, which reads its shader sources from ":/"
    // resource paths.
    initShaderResources();

    cloudObject.hasColors = true;
    cloudObject.drawMode = GL_POINTS;
    cloudObject.renderType = 2;
    for (glObject* hull : {&profileObject, &profileWObject, &profile2Object, &monitorObject}) {
        hull->hasNormals = true;
        hull->hasColors = true;
        hull->drawMode = glObject::Quads;
    }
    profileObject.renderType = 3;
    profileWObject.renderType = 1;
    profile2Object.renderType = 1;
    monitorObject.renderType = 4;
    cloudObject.needsUpdate = true;
    profileObject.needsUpdate = true;
    profileWObject.needsUpdate = true;
    profile2Object.needsUpdate = true;

    // Every GamutMeshBuilder this engine makes receives these two profiles as its first two
    // arguments.
    displayProfile.reset(Qv_ColorProfileIF::createProfile(
        Qv_Tarvik_ApplicationPaths::defaultProfilePath(Qv_ColorProfileIF::csRGB, false)));
    xyzProfile.reset(Qv_ColorProfileIF::createXYZProfile());

    // All five objects share the one grid shader pair. Indices 0 to 4 map to the cloud and the
    // four hulls through object().
    for (int i = 0; i < 5; ++i)
        object(i).initShaders(QStringLiteral(":/vshader_grid.glsl"), QStringLiteral(":/fshader_grid.glsl"));
}

GeometryEngine::~GeometryEngine()
{
    // This runs under the context that was current at construction; without it the buffers would
    // be freed in the wrong context.
    for (int i = 0; i < 5; ++i)
        object(i).destroy();
}

glObject& GeometryEngine::object(int which)
{
    // Any index outside 1 to 4, including a negative one, returns cloudObject.
    switch (which) {
    case 1:
        return profileObject;
    case 2:
        return profileWObject;
    case 3:
        return profile2Object;
    case 4:
        return monitorObject;
    default:
        return cloudObject;
    }
}

const glObject& GeometryEngine::object(int which) const
{
    return const_cast<GeometryEngine*>(this)->object(which);
}

void GeometryEngine::replaceProfile(std::unique_ptr<Qv_ColorProfileIF>& slot, const Qv_ColorProfileIF* prof)
{
    // A null prof empties the slot. Otherwise the slot owns whatever createProfile(*prof) returns,
    // so the caller keeps prof. reset releases the previous profile.
    slot.reset(prof ? Qv_ColorProfileIF::createProfile(*prof) : nullptr);
}

void GeometryEngine::setLabCloud(const QList<LabColor>& cloud)
{
    labCloud = cloud;
    cloudObject.needsUpdate = true;
}

void GeometryEngine::setICCProfile(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri)
{
    replaceProfile(iccProfile, prof);
    intent = ri;
    // Only this hull is flagged. The rebuild waits until the next drawProfilesGeometry.
    profileObject.needsUpdate = true;
}

void GeometryEngine::setICCProfileW(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri)
{
    replaceProfile(iccProfileW, prof);
    intentW = ri;
    profileWObject.needsUpdate = true;
}

void GeometryEngine::setICCProfile2(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri)
{
    replaceProfile(iccProfile2, prof);
    intent2 = ri;
    profile2Object.needsUpdate = true;
}

void GeometryEngine::setICCMonitor(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri)
{
    replaceProfile(iccMonitor, prof);
    intentMonitor = ri;
    monitorObject.needsUpdate = true;
}

void GeometryEngine::setScaleFactor(float value)
{
    // This is an exact float comparison. Any other value flags all five objects, because every
    // build takes the scale.
    if (value == scale)
        return;
    scale = value;
    for (int i = 0; i < 5; ++i)
        object(i).needsUpdate = true;
}

void GeometryEngine::initCloudGeometry(glObject& obj, QList<LabColor>& cloud)
{
    GamutMeshBuilder(xyzProfile.get(), displayProfile.get()).buildCloud(cloud, scale, obj.vertices, obj.indices);
    // The flag is cleared before the upload, so a later setter flags the object again for the next
    // frame.
    obj.needsUpdate = false;
    obj.initBuffers();
}

void GeometryEngine::initLabGeometry(glObject& obj)
{
    GamutMeshBuilder(xyzProfile.get(), displayProfile.get())
        .buildLabBox(obj.renderType, scale, obj.vertices, obj.indices);
    obj.needsUpdate = false;
    obj.initBuffers();
}

void GeometryEngine::initProfileGeometry(glObject& obj, const Qv_ColorProfileIF* prof,
                                         Qv_ColorWorldIF::eRenderingIntent ri)
{
    GamutMeshBuilder(xyzProfile.get(), displayProfile.get())
        .buildProfileHull(prof, ri, obj.renderType, scale, obj.vertices, obj.indices);
    obj.needsUpdate = false;
    obj.initBuffers();
}

void GeometryEngine::initMultiChannelGeometry(glObject& obj, const Qv_ColorProfileIF* prof,
                                              Qv_ColorWorldIF::eRenderingIntent ri)
{
    GamutMeshBuilder(xyzProfile.get(), displayProfile.get())
        .buildMultiChannelHull(prof, ri, obj.renderType, scale, obj.vertices, obj.indices);
    obj.needsUpdate = false;
    obj.initBuffers();
}

void GeometryEngine::setPointSize(float size)
{
    // Point size is state of the desktop (compatibility) API only; on other contexts points
    // keep their default size.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || context->isOpenGLES())
        return;
    using PointSize = void(QOPENGLF_APIENTRYP)(GLfloat);
    if (auto pointSize = reinterpret_cast<PointSize>(context->getProcAddress("glPointSize")))
        pointSize(size);
}

void GeometryEngine::drawProfilesGeometry(QMatrix4x4 mvp)
{
    if (cloudObject.needsUpdate)
        initCloudGeometry(cloudObject, labCloud);
    if (profileObject.needsUpdate)
        initProfileGeometry(profileObject, iccProfile.get(), intent);
    if (profileWObject.needsUpdate) {
        // A working-space profile whose data colour space is Lab is drawn as the Lab box, not as a
        // profile hull.
        if (iccProfileW && iccProfileW->dataColorSpace() == Qv_ColorProfileIF::csLab)
            initLabGeometry(profileWObject);
        else
            initProfileGeometry(profileWObject, iccProfileW.get(), intentW);
    }
    if (profile2Object.needsUpdate)
        initProfileGeometry(profile2Object, iccProfile2.get(), intent2);
    if (monitorObject.needsUpdate)
        initProfileGeometry(monitorObject, iccMonitor.get(), intentMonitor);

    // The cloud is drawn first with 4-pixel points. Hulls drawn as points afterwards use 2 pixels.
    setPointSize(4.0f);
    cloudObject.draw(mvp);
    setPointSize(2.0f);
    glLineWidth(1.5f);
    // Hulls are drawn pass by pass in type order 1, 3, 0, 2, which places transparent hulls after
    // wireframes. With the constructor's types (image 3, working 1, output 1, monitor 4) the order
    // is working, output, then image. A hull with any other type, such as 4, is still rebuilt but
    // never drawn.
    for (int type : {1, 3, 0, 2})
        for (glObject* hull : {&profileObject, &profileWObject, &profile2Object, &monitorObject})
            if (hull->renderType == type)
                hull->draw(mvp);
}

#pragma once

#include "app/gamutview/glObject.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/match/Qv_ColorWorldIF.h"

#include <QList>
#include <QMatrix4x4>
#include <QOpenGLFunctions>

#include <memory>

class Qv_ColorProfileIF;

// The scene of the gamut view: the Lab cloud of an image and the hulls of the image, working,
// output and monitor profiles. It keeps its own copies of what it is given, rebuilds an
// object only when its input changed and only when a frame is drawn, and draws the objects in
// a fixed order (cloud, wireframes, transparent, flat, points). Made, used and destroyed with
// the view's GL context current.
class GeometryEngine : protected QOpenGLFunctions
{
public:
    using LabColor = Qv_ColorimetryIF::LabColor;

    GeometryEngine();
    virtual ~GeometryEngine();
    GeometryEngine(const GeometryEngine&) = delete;
    GeometryEngine& operator=(const GeometryEngine&) = delete;

    void setLabCloud(const QList<LabColor>& cloud);
    void setICCProfile(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri);
    void setICCProfileW(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri);
    void setICCProfile2(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri);
    void setICCMonitor(const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri);

    float scaleFactor() const { return scale; }
    void setScaleFactor(float scale);

    void drawProfilesGeometry(QMatrix4x4 mvp);

    // 0 cloud, 1 image, 2 working-space, 3 output and 4 monitor hull.
    glObject& object(int which);
    const glObject& object(int which) const;
    const Qv_ColorProfileIF* displayColorProfile() const { return displayProfile.get(); }

private:
    void initCloudGeometry(glObject& obj, QList<LabColor>& cloud);
    void initLabGeometry(glObject& obj);
    void initProfileGeometry(glObject& obj, const Qv_ColorProfileIF* prof, Qv_ColorWorldIF::eRenderingIntent ri);
    void initMultiChannelGeometry(glObject& obj, const Qv_ColorProfileIF* prof,
                                  Qv_ColorWorldIF::eRenderingIntent ri);
    static void replaceProfile(std::unique_ptr<Qv_ColorProfileIF>& slot, const Qv_ColorProfileIF* prof);
    void setPointSize(float size);

    glObject cloudObject;
    glObject profileObject;
    glObject profileWObject;
    glObject profile2Object;
    glObject monitorObject;
    std::unique_ptr<Qv_ColorProfileIF> displayProfile;
    std::unique_ptr<Qv_ColorProfileIF> xyzProfile;
    float scale = 1.0f;
    QList<LabColor> labCloud;
    std::unique_ptr<Qv_ColorProfileIF> iccProfile;
    std::unique_ptr<Qv_ColorProfileIF> iccProfileW;
    std::unique_ptr<Qv_ColorProfileIF> iccProfile2;
    std::unique_ptr<Qv_ColorProfileIF> iccMonitor;
    Qv_ColorWorldIF::eRenderingIntent intent = Qv_ColorWorldIF::relativeColorimetric;
    Qv_ColorWorldIF::eRenderingIntent intentW = Qv_ColorWorldIF::relativeColorimetric;
    Qv_ColorWorldIF::eRenderingIntent intent2 = Qv_ColorWorldIF::relativeColorimetric;
    Qv_ColorWorldIF::eRenderingIntent intentMonitor = Qv_ColorWorldIF::relativeColorimetric;
};

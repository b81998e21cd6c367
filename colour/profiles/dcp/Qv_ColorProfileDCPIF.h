#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <set>

class Qv_ColorImageIF;

// A DNG camera profile: a profile from camera RGB (or the grey of a monochrome camera) to XYZ
// relative to D50, with the conversions of colours and images and the setters of its
// hue/saturation/value tables. Objects come from the factories of Qv_ColorProfileIF.
class Qv_ColorProfileDCPIF : public Qv_ColorProfileIF
{
public:
    // Camera colours (0..1) to XYZ relative to D50 on the Y = 1 scale. neutral holds the
    // white-balance factors of the camera channels (the camera neutral is their reciprocal);
    // null, or a factor that is not a positive number, balances for a white lit at the
    // profile's colour temperature instead.
    virtual bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::xyzColor* out, int count,
                             const double* neutral) const = 0;
    // A camera image (8 or 16 bits, the profile's data colour space) into a 16-bit XYZ image of
    // the same size, each component stored as value x 32768; neutral as for matchColors.
    virtual bool matchImage(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination,
                            const double* neutral) const = 0;
    // Replace the hue/sat tables: dims are hue, saturation and value divisions (at least 1, 2
    // and 1), data holds hue x saturation x value triples of hue shift, saturation scale and
    // value scale. On refusal the profile is left without any table.
    virtual bool setHueSatMap1(const QVector<int>& dims, const QVector<float>& data) = 0;
    virtual bool setHueSatMap2(const QVector<int>& dims, const QVector<float>& data) = 0;
    virtual bool setHueSatMaps(const QVector<int>& dims, const QVector<float>& data1,
                               const QVector<float>& data2) = 0;

    // The user's camera-profile folder, ending in "/"; empty when there is no data location.
    static QString dcpProfileBasePath();
    // The folders the camera-profile lists search, in order of precedence: the user's folder,
    // then "rawtherapee/dcpprofiles" under each absolute folder of $XDG_DATA_DIRS (by default
    // /usr/local/share and /usr/share), each once. Without trailing "/"; whether they exist or not.
    static QStringList dcpProfileSearchFolders();
    // The camera profiles in those folders whose data colour space is in spaces (an empty set
    // admits all), as (name, absolute path) sorted by name; a profile found in two folders (the
    // same bytes) is listed once, from the first, and equal names keep the folders' order.
    static ProfileList getDcpProfileList(const std::set<eColorSpace>& spaces);
    // The camera's name as its profiles' UniqueCameraModel gives it: the maker and the model,
    // the maker once ("Canon" and "EOS 20D" give "Canon EOS 20D").
    static QString cameraName(const QString& make, const QString& model);
    // The first listed profile (in the folders' order) whose data colour space is in spaces and
    // whose camera model is the camera's name, case and spacing ignored; empty when none is.
    static QString dcpProfileForCamera(const QString& camera, const std::set<eColorSpace>& spaces);
    // True when two camera names are the same camera, case and spacing ignored.
    static bool isSameCamera(const QString& a, const QString& b);
};

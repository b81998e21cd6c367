#pragma once

#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <QMap>
#include <QString>
#include <QVector>

class Qv_XmlFile;

// A set of tone curves, one per colour channel, through control points with normalised
// coordinates. The type names the channels: one per character ("rgb": r, g, b), or the
// multi-channel token followed by the channel count ("multiChannel6"). Stored as a curve file
// in the "xml" settings format.
class Qv_ColorCurve
{
public:
    struct tableT {
        // Nominal ranges: stored and restored, used by no conversion.
        double xMin = 0.0;
        double xMax = 0.0;
        double yMin = 0.0;
        double yMax = 0.0;
        QMap<double, double> points; // x -> y
    };

    static const QString cMultiChannelToken;

    Qv_ColorCurve();
    explicit Qv_ColorCurve(const QString& path);
    virtual ~Qv_ColorCurve();

    static bool isMultiChannel(const QString& type);
    // Channels a type names, at most 256; 0 for a multi-channel type without a usable count and
    // for a word of more letters.
    static int channels(const QString& type);
    // Channels handled: those of the type that have a table.
    int channels() const;
    QString type() const;
    void setType(const QString& type);

    void clear();
    void clear(int channel);
    bool isEmpty() const;
    bool isEmpty(int channel) const;
    int size(int channel) const;
    void setRanges(double xMin, double xMax, double yMin, double yMax, int channel);
    // A point with an x that is not a number has no place on the curve and is ignored.
    void addPoint(double x, double y, int channel);
    void removePoint(double x, int channel);
    // True when no point's y is below the y of the point before it (channels without points
    // or absent channels included).
    bool isMonotonicallyInc(int channel) const;
    bool isMonotonicallyInc() const;
    void transpose(int channel);
    void transpose();

    Qv_BezierLut toBezierLut(int channel) const;
    Qv_Spline1 toSpline1(int channel) const;

    // A missing or unreadable file gives an empty set without a type.
    void load(const QString& path);
    // Replaces the file as a whole; false when it could not be written (the old file stays).
    bool save(const QString& path) const;
    void loadChannel(Qv_XmlFile& file, int channel);
    void saveChannel(Qv_XmlFile& file, int channel) const;
    void loadTable(Qv_XmlFile& file, tableT& table);
    void saveTable(Qv_XmlFile& file, const tableT& table) const;

private:
    bool hasChannel(int channel) const;
    QString channelGroup(int channel) const;

    QString mType;
    QVector<tableT> mTables;
};

#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

class Qv_ColorProfileIF;

// The colour set-up of one image: how its pixel values are interpreted, which working space
// and output condition are applied with which rendering intents, which spot list serves spot
// outputs and which output channels are active. A plain value, copied freely; default
// construction reads the default profiles from the settings, so it happens in the main thread.
class Qv_Tarvik_ImageParameter
{
public:
    enum eImageType {
        imageTypeDefault = 0,
        imageTypeICCInput = 1,
        imageTypeDCP = 2,
        imageTypeRGBSpace = 3,
        imageTypeCMYK = 4,
        imageTypeMultiCh = 5,
        imageTypeLabSpace = 6,
        imageTypeSpectral = 7,
        imageTypeDCPMono = 8,
    };

    enum eOutputType {
        outputTypeRGBPrinter = 0,
        outputTypeCMYKPrinter = 1,
        outputTypeMultiChPrinter = 2,
        outputTypeCMYKandSpots = 3,
        outputTypeSpotsOnly = 4,
        outputTypeMonitor = 5,
    };

    static constexpr int cChannelCount = 16;

    Qv_Tarvik_ImageParameter();
    Qv_Tarvik_ImageParameter(const Qv_Tarvik_ImageParameter& other);
    Qv_Tarvik_ImageParameter& operator=(const Qv_Tarvik_ImageParameter& other);
    ~Qv_Tarvik_ImageParameter();

    void swap(Qv_Tarvik_ImageParameter& other) noexcept;

    // Profile bytes are never compared: a record that holds them (a profile under live edit)
    // differs from every record, itself included.
    bool operator==(const Qv_Tarvik_ImageParameter& other) const;
    bool operator!=(const Qv_Tarvik_ImageParameter& other) const;

    int imageType() const { return m_imageType; }
    double imageColorTemp() const { return m_imageColorTemp; }
    int imageObserver() const { return m_imageObserver; }
    const QString& imageObserverName() const { return m_imageObserverName; }
    int imageIlluminant() const { return m_imageIlluminant; }
    const QString& imageIlluminantName() const { return m_imageIlluminantName; }
    int imageIlluRenderIntent() const { return m_imageIlluRenderIntent; }
    const QByteArray& imageProfileData() const { return m_imageProfileData; }
    QByteArray& imageProfileData() { return m_imageProfileData; }
    const QString& imageProfilePath() const { return m_imageProfilePath; }
    // The image's own profile as the set-up names it: from the bytes it keeps (a profile under
    // edit) when it has them, else from its file. Null when neither is given or opens; the caller
    // owns it.
    Qv_ColorProfileIF* openImageProfile() const;
    int wantBitDepth() const { return m_wantBitDepth; }
    bool useWorkProfile() const { return m_useWorkProfile; }
    const QString& workProfilePath() const { return m_workProfilePath; }
    int workRenderIntent() const { return m_workRenderIntent; }
    bool useOutputProfile() const { return m_useOutputProfile; }
    int outputType() const { return m_outputType; }
    const QString& outputProfilePath() const { return m_outputProfilePath; }
    int outputRenderIntent() const { return m_outputRenderIntent; }
    int monitorRenderIntent() const { return m_monitorRenderIntent; }
    const QString& spotListName() const { return m_spotListName; }
    const std::vector<double>& spotOpacityList() const { return m_spotOpacityList; }
    const QStringList& spotNameList() const { return m_spotNameList; }
    const std::vector<bool>& channelActiveList() const { return m_channelActiveList; }

    // Guarded setters drop a value outside their accepted set and keep the field.
    void setImageType(int type);
    void setImageColorTemp(double kelvin);
    void setImageObserver(int observer);
    void setImageObserverName(const QString& name);
    void setImageIlluminant(int illuminant);
    void setImageIlluminantName(const QString& name);
    void setImageIlluRenderIntent(int intent);
    // The three path setters take an empty path (none) or the path of an existing file.
    void setImageProfilePath(const QString& path);
    void setWantBitDepth(int depth);
    void setUseWorkProfile(bool use);
    void setWorkProfilePath(const QString& path);
    void setWorkRenderIntent(int intent);
    void setUseOutputProfile(bool use);
    void setOutputType(int type);
    void setOutputProfilePath(const QString& path);
    void setOutputRenderIntent(int intent);
    void setMonitorRenderIntent(int intent);
    void setSpotListName(const QString& name);
    void setSpotOpacityList(const std::vector<double>& opacities);
    void setSpotNameList(const QStringList& names);
    void setChannelActiveList(const std::vector<bool>& flags);
    // The first n of the (up to 16) flags the list holds become true, the others false.
    void setChannelActiveList(int n);

private:
    // The stored form is read back as it was written: a profile whose file is missing today
    // keeps its path, so that it is reported where it is used and written back unchanged.
    friend class Qv_Tarvik_Xml;

    int m_imageType;
    double m_imageColorTemp;
    int m_imageObserver;
    QString m_imageObserverName;
    int m_imageIlluminant;
    QString m_imageIlluminantName;
    int m_imageIlluRenderIntent;
    QByteArray m_imageProfileData;
    QString m_imageProfilePath;
    int m_wantBitDepth;
    bool m_useWorkProfile;
    QString m_workProfilePath;
    int m_workRenderIntent;
    bool m_useOutputProfile;
    int m_outputType;
    QString m_outputProfilePath;
    int m_outputRenderIntent;
    int m_monitorRenderIntent;
    QString m_spotListName;
    std::vector<double> m_spotOpacityList;
    QStringList m_spotNameList;
    std::vector<bool> m_channelActiveList;
};

Q_DECLARE_METATYPE(Qv_Tarvik_ImageParameter)

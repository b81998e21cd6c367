#pragma once

#include "colour/profiles/core/Qv_ColorProfile.h"

#include <lcms2.h>

// An ICC profile parsed by Little CMS. Made from bytes or from a file, it keeps the bytes it
// parsed (shared with the parsed profile, which reads its tags from them): what is converted
// through it, its copies, the bytes it hands out to be embedded and its digest all come from
// one reading, never from the file read again.
class Qv_ColorProfile_LCMS : public Qv_ColorProfile
{
public:
    Qv_ColorProfile_LCMS();
    explicit Qv_ColorProfile_LCMS(const QByteArray& bytes);
    explicit Qv_ColorProfile_LCMS(const QString& path);
    // An independent copy that parses again; a source that is not an ICC profile gives an
    // invalid object.
    explicit Qv_ColorProfile_LCMS(const Qv_ColorProfileIF& other);
    Qv_ColorProfile_LCMS(const Qv_ColorProfile_LCMS& other);
    Qv_ColorProfile_LCMS& operator=(const Qv_ColorProfile_LCMS&) = delete;
    ~Qv_ColorProfile_LCMS() override;

    bool isValid() const override;
    eColorSpace dataColorSpace() const override;
    eColorSpace profileConnectionSpace() const override;
    eProfileClass profileClass() const override;
    QString description() const override;
    QByteArray buffer() const override;
    QString path() const override;
    bool getMatrixTag(eTagID tag, double m[3][3]) const override;
    bool getTextTag(eTagID tag, QString& text) const override;
    bool getXYZTag(eTagID tag, Qv_ColorimetryIF::xyzColor& value, int* err) const override;
    bool setXYZTag(eTagID tag, const Qv_ColorimetryIF::xyzColor& value, int* err) override;
    bool getTRCTag(eTagID tag, QVector<int>* curve, double* gamma) override;
    bool setTRCTag(eTagID tag, double gamma) override;
    bool getProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err) override;
    bool setProfileTag(std::uint32_t sig, std::uint32_t* size, void* data, int* err) override;
    bool update() const override;

    void swap(Qv_ColorProfile_LCMS& other) noexcept;

    // The parsed profile for building transforms; null when there is none. Owned by this object.
    cmsHPROFILE lcmsProfile() const;

    // A digest that two objects share exactly when they describe the same profile: of the
    // bytes this object parsed, or, once a tag was changed in memory, of the digest before and
    // the change (so the same change to the same profile gives the same digest). Empty for an
    // invalid object. Worked out when the profile is made or changed, so that reading it is
    // safe from many threads.
    QByteArray identity() const;

    // An empty, invalid object.
    static Qv_ColorProfile_LCMS* createSysProfile();

private:
    // The raw bytes of a tag of the parsed profile (empty when it has none).
    QByteArray rawTag(std::uint32_t sig) const;

    QByteArray m_bytes;
    QString m_path;
    cmsHPROFILE m_profile = nullptr;
    QByteArray m_identity;
    bool m_edited = false; // a tag was changed in memory since m_bytes was parsed
};

void swap(Qv_ColorProfile_LCMS& a, Qv_ColorProfile_LCMS& b) noexcept;

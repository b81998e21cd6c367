/*
 * Declares the concrete colour match behind Qv_ColorMatchIF. It owns its input, output and XYZ
 * profiles as raw pointers and keeps the worlds and values derived from them in mutable members,
 * so that const matching calls can build them on first use through ensureWorlds. Every setter
 * drops that derived state again through invalidateMatchWorld. Requested black Y values are kept
 * apart from those in force, which only updateMatchWorld sets. The static test and dump functions
 * write debug output only.
 */
#pragma once

#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <QString>

#include <vector>

class QImage;

// The colour match. It is unbuilt, direct (one world for intents 0 to 3) or compensated
// (intent 4: worlds to and from the XYZ profile for colour arrays, with the compensation
// between them; whole images go through one world with the compensation built in).
class Qv_ColorMatch : public Qv_ColorMatchIF
{
public:
    // Takes ownership of both profiles; a negative black Y asks for that side's black point to be
    // estimated.
    Qv_ColorMatch(Qv_ColorProfileIF* input, Qv_ColorProfileIF* output, Qv_ColorWorldIF::eRenderingIntent intent,
                  double srcBlackY, double dstBlackY);
    ~Qv_ColorMatch() override;
    Qv_ColorMatch(const Qv_ColorMatch&) = delete;
    Qv_ColorMatch& operator=(const Qv_ColorMatch&) = delete;

    const Qv_ColorProfileIF* inputProfile() const override { return m_input; }
    const Qv_ColorProfileIF* outputProfile() const override { return m_output; }
    Qv_ColorWorldIF::eRenderingIntent renderingIntent() const override { return m_intent; }
    // The black Y values in force: the invalid marker until the worlds have been built at the
    // compensated intent.
    double blackPointComp_srcY() const override { return m_srcBlackY; }
    double blackPointComp_dstY() const override { return m_dstBlackY; }

    bool matchColors(Qv_ColorimetryIF::rgbColor* colors, int count) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::rgbColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::XYZColor* out, int count,
                     bool useChad, bool useLumi) const override;
    bool matchColors(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::rgbColor* out, int count,
                     bool useChad, bool useLumi) const override;
    bool matchColors(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::LabColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::cmykColor* in, Qv_ColorimetryIF::LabColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::rgbColor* out,
                     int count) const override;
    bool matchColors(const Qv_ColorimetryIF::LabColor* in, Qv_ColorimetryIF::cmykColor* out,
                     int count) const override;
    bool matchImage(const QImage& src, QImage& dst) const override;
    bool matchImage(const Qv_ColorImageIF& src, Qv_ColorImageIF& dst, const double* neutral) const override;
    // Negative counts are stored as 0.
    void setImagePixels(long long pixels) override { m_imagePixels = pixels > 0 ? pixels : 0; }

    void setInputProfile(const QString& path) override;
    void setInputProfile(const Qv_ColorProfileIF& profile) override;
    void setOutputProfile(const QString& path) override;
    void setOutputProfile(const Qv_ColorProfileIF& profile) override;
    void setRenderingIntent(Qv_ColorWorldIF::eRenderingIntent intent) override;
    double temperature() const override;
    void setTemperature(double kelvin) override;
    bool getInputXYZTag(Qv_ColorProfileIF::eTagID tag, Qv_ColorimetryIF::xyzColor& value) const override;
    bool setInputXYZTag(Qv_ColorProfileIF::eTagID tag, const Qv_ColorimetryIF::xyzColor& value) override;
    bool getOutputXYZTag(Qv_ColorProfileIF::eTagID tag, Qv_ColorimetryIF::xyzColor& value) const override;
    bool setOutputXYZTag(Qv_ColorProfileIF::eTagID tag, const Qv_ColorimetryIF::xyzColor& value) override;

    // Drops all derived state and builds it again from the current profiles and intent; on invalid
    // profiles it leaves the match unbuilt.
    void updateMatchWorld() const;
    // Deletes the worlds and resets black Y, adaptation matrices and luminance to their defaults;
    // requested black Y values stay.
    void invalidateMatchWorld() const;
    // Y of the profile's black on the 0..100 scale, 0 for Lab and XYZ, or the invalid marker for
    // other spaces and on failure.
    double estimateBlackPoint(const Qv_ColorProfileIF& profile) const;
    bool applyBlackPointCompensation(const Qv_ColorimetryIF::XYZColor* in, Qv_ColorimetryIF::XYZColor* out,
                                     int count) const;
    bool applyBlackPointCompensation(Qv_ColorimetryIF::XYZColor* colors, int count) const;
    bool applyBlackPointCompensation(Qv_ColorImageIF& image) const;
    // The compensation's scale c, or -1 when the black Y values in force do not allow one.
    double blackPointCompensationScaleFactor() const;

    // Self-checks (debug output only).
    static void test();
    static void testBlackPointCompensation();
    // The same on the given profiles (either may be null, which skips its tables) in place of
    // the fixed-path ones: the CMYK profile for the CMYK and black-point tables, the RGB
    // profile for the RGB tables.
    static void test(const Qv_ColorProfileIF* cmyk, const Qv_ColorProfileIF* rgb);
    static void testBlackPointCompensation(const Qv_ColorProfileIF* cmyk);
    static void testMatchImageCMYK(const Qv_ColorMatch& match, const std::vector<Qv_ColorimetryIF::cmykColor>& colors);
    static void testMatchColorsCMYK(const Qv_ColorMatch& match,
                                    const std::vector<Qv_ColorimetryIF::cmykColor>& colors);
    static void testMatchColorsLab(const Qv_ColorMatch& match, const std::vector<Qv_ColorimetryIF::rgbColor>& colors,
                                   double gamma, const double (*matrix)[3]);
    static void testMatchImageLab(const Qv_ColorMatch& match, const std::vector<Qv_ColorimetryIF::rgbColor>& colors,
                                  double gamma, const double (*matrix)[3]);
    static void testMatchColorsRGB(const Qv_ColorMatch& match, const std::vector<Qv_ColorimetryIF::rgbColor>& colors,
                                   double gammaIn, const double (*matrixIn)[3], double gammaOut,
                                   const double (*matrixOutInverse)[3]);
    static void testMatchImageRGB(const Qv_ColorMatch& match, const std::vector<Qv_ColorimetryIF::rgbColor>& colors,
                                  double gammaIn, const double (*matrixIn)[3], double gammaOut,
                                  const double (*matrixOutInverse)[3]);
    // Debug output of an image's pixels under a title.
    static void dumpImage(const QString& title, const Qv_ColorImageIF& image);
    static void dumpImage(const QString& title, const QImage& image);
    static void dumpImage(const QString& title, const unsigned char* bytes, int width, int height, int bytesPerLine);
    static void dumpImage(const QString& title, const unsigned char* entries, int width, int height,
                          int bitsPerChannel, int channels, long long rowStep, long long pixelStep,
                          long long channelStep);

private:
    // Compares against the spaces recorded at construction or replacement.
    bool spacesAre(Qv_ColorProfileIF::eColorSpace in, Qv_ColorProfileIF::eColorSpace out) const;
    // Builds the worlds if neither form exists; true when the direct world or both XYZ worlds are
    // there.
    bool ensureWorlds() const;
    // True when the input is a camera (DCP) profile.
    bool isCameraInput() const;
    const Qv_ColorProfileIF* worldSource() const;
    // The whole-image world with the compensation built in, cached; null when no compensation
    // scale is in force or the world is invalid.
    Qv_ColorWorldIF* compensatedImageWorld() const;
    bool cameraToXYZ(const Qv_ColorimetryIF::rgbColor* in, Qv_ColorimetryIF::XYZColor* out, int count) const;
    bool cameraImageToXYZ(const Qv_ColorImageIF& src, Qv_ColorImageIF& xyz, const double* neutral) const;
    // Replaces one side's profile with a new one it takes ownership of, records its space and
    // drops the worlds; a null profile changes nothing.
    void replaceProfile(Qv_ColorProfileIF*& side, Qv_ColorProfileIF* profile,
                        Qv_ColorProfileIF::eColorSpace& space);

    // The single world for intents 0 to 3; null under the compensated intent.
    mutable Qv_ColorWorldIF* m_direct = nullptr;
    // Source to XYZ profile at relative colorimetric, used with m_fromXYZ under the compensated
    // intent.
    mutable Qv_ColorWorldIF* m_toXYZ = nullptr;
    // XYZ profile to output at relative colorimetric.
    mutable Qv_ColorWorldIF* m_fromXYZ = nullptr;
    // The whole-image world returned by compensatedImageWorld, deleted on every invalidation.
    mutable Qv_ColorWorldIF* m_compensatedImage = nullptr;
    // Owned, as is m_output; deleted by the destructor or when replaced.
    Qv_ColorProfileIF* m_input = nullptr;
    Qv_ColorProfileIF* m_output = nullptr;
    // Owned; made by createXYZProfile in the constructor. When it is null, camera input,
    // black-point estimates and the compensated worlds are all unavailable.
    Qv_ColorProfileIF* m_xyz = nullptr;
    Qv_ColorWorldIF::eRenderingIntent m_intent = Qv_ColorWorldIF::perceptual;
    long long m_imagePixels = 0;
    // Requested black Y, or the invalid marker when it is to be estimated; invalidation leaves
    // these values alone.
    double m_requestedSrcBlackY = c_blackPointComp_invalid;
    double m_requestedDstBlackY = c_blackPointComp_invalid;
    // Black Y in force, set only by updateMatchWorld at the compensated intent and reset by each
    // invalidation.
    mutable double m_srcBlackY = c_blackPointComp_invalid;
    mutable double m_dstBlackY = c_blackPointComp_invalid;
    // Spaces recorded when each profile was set, kNone for a missing profile.
    Qv_ColorProfileIF::eColorSpace m_inputSpace;
    Qv_ColorProfileIF::eColorSpace m_outputSpace;
    // Adaptation matrices from each profile's chromatic adaptation tag and their inverses; unity
    // when the tag is missing, and inverses stay unity when a matrix cannot be inverted.
    mutable double m_inputChad[3][3];
    mutable double m_inputChadInverse[3][3];
    mutable double m_outputChad[3][3];
    mutable double m_outputChadInverse[3][3];
    // Each side's luminance tag scaled by 0.01, or Y = 1 when there is none.
    mutable Qv_ColorimetryIF::xyzColor m_inputLumi{0.0, 1.0, 0.0};
    mutable Qv_ColorimetryIF::xyzColor m_outputLumi{0.0, 1.0, 0.0};
};

#pragma once

#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"

#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class Qv_ColorImageIF;
class Qv_ColorMatchIF;
class Qv_ColorProfileIF;
class RawImage;

// The steps of turning an image's pixels into a file's pixels that the densitometer export and
// the hot folders share.
namespace Qv_Tarvik_ConversionSteps {

// The colour space a multichannel image is matched in: the profile's own when it is CMYK or
// a multichannel space of no more channels than the image has, else the image's.
int matchSpace(int imageSpace, const Qv_ColorProfileIF* profile);

// Float samples (0..1) as 16-bit words, NaN as 0, since the colour match takes no floats.
void floatsToWords(const float* in, quint16* out, quint64 count);
// The same for a whole image; false when the words cannot be allocated.
bool floatsToWords(const RawImage& floats, RawImage& words);

// The white-balance factors of an image as the image tab takes them: the grey-world factors of
// a 9- to 16-bit RGB image, 1, 1, 1 for every other image (and when a channel sums to 0).
QVector<double> whiteBalance(const RawImage& image, int colorSpace);

// The conversion from `from` to `to`, through `work` first when one is given, with its matches
// built once and used for any number of images (of one thread at a time). A camera profile
// takes the colour temperature and the image's white-balance factors (none: the temperature
// balances); with whiteD50 every intent but absolute colorimetric (3) writes into a D50 media
// white.
class Chain
{
public:
    Chain(const Qv_ColorProfileIF& from, const Qv_ColorProfileIF* work, int workIntent, const Qv_ColorProfileIF& to,
          int intent, double temperature, bool whiteD50, const QVector<double>& whiteBalance = {});
    ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    bool isValid() const;
    // The pixels of the whole image that match() is given in parts (see
    // Qv_ColorMatchIF::setImagePixels); 0: each part by its own size.
    void setImagePixels(long long pixels);
    bool match(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination);

private:
    std::unique_ptr<Qv_ColorMatchIF> _first;
    std::unique_ptr<Qv_ColorMatchIF> _second;
    std::unique_ptr<Qv_ColorImageIF> _between;
    int _workSpace = 0;
    QVector<double> _whiteBalance;
};

// How the rows of an image reach the colour match.
struct SourceRows
{
    int space = 0;              // the colour space the pixels are matched in
    bool spectral = false;      // channel values are a spectrum, weighted into 16-bit XYZ
    Qv_Tarvik_SpectralPixel::SpectralLight light; // for spectra
};

// What a job converts from and into, as a Chain takes it, and the size of the job's image.
struct ChainSetup
{
    const Qv_ColorProfileIF* from = nullptr;
    const Qv_ColorProfileIF* work = nullptr;
    int workIntent = 0;
    const Qv_ColorProfileIF* to = nullptr;
    int intent = 0;
    double temperature = 0.0;
    bool whiteD50 = false;
    // The pixels of the whole image: they alone choose the exact or the precalculated
    // transform, however the image is cut into bands.
    long long imagePixels = 0;
    QVector<double> whiteBalance; // of a camera image, as the image tab hands it on; empty: none
};

// The conversion of a job's bands of rows into a file's rows. Where the shared transform cache
// links the chain (ICC profiles of neither CIELab nor a multichannel space), every thread uses
// one transform, built once and kept for the next job of the same set-up; otherwise each
// thread has a Chain of its own, built once for the job.
class BandMatcher
{
public:
    BandMatcher(const ChainSetup& setup, int threads);
    ~BandMatcher();
    BandMatcher(const BandMatcher&) = delete;
    BandMatcher& operator=(const BandMatcher&) = delete;

    // Chooses how the bands are converted: rows laid out as image's, read as `how` says, into
    // rows of the destination space, bits and channels. False when no conversion can be set up
    // or the layouts are none the colour match takes.
    bool prepare(const RawImage& image, const SourceRows& how, int destinationSpace, int destinationBits,
                 int destinationChannels);
    // Whether the bands go through one shared transform.
    bool isShared() const;
    // Converts rows [firstRow, firstRow + rows) of image (laid out as prepare()'s) into out, rows
    // of the destination layout as the file stores them, in thread worker (0 .. threads - 1).
    bool convert(int worker, const RawImage& image, int firstRow, int rows, unsigned char* out);

private:
    struct Shared;
    bool match(int worker, const Qv_ColorImageIF& source, Qv_ColorImageIF& destination);

    ChainSetup _setup;
    int _threads;
    std::unique_ptr<Shared> _shared;
    std::vector<std::unique_ptr<Chain>> _chains;
    SourceRows _how;
    int _destinationSpace = 0;
    int _destinationBits = 0;
    int _destinationChannels = 0;
    std::vector<std::vector<quint16>> _scratch; // per thread, for sourceRows
};

// Matches source into destination as a Chain with whiteD50 does.
bool matchThroughWork(const Qv_ColorImageIF& source, Qv_ColorImageIF& destination,
                      const Qv_ColorProfileIF& from, const Qv_ColorProfileIF* work, int workIntent,
                      const Qv_ColorProfileIF& to, int intent, double temperature);

// Rows [startY, startY + rows) of image as a colour image: a view of the pixels, or (spectra,
// float samples) 16-bit words made in scratch, which must outlive the result. Null when a row
// cannot be converted.
std::unique_ptr<Qv_ColorImageIF> sourceRows(const RawImage& image, const SourceRows& how, int startY, int rows,
                                            std::vector<quint16>& scratch);

// How many bands of even height a width × height image is converted in through transforms of
// these input channel counts, so that each band takes the path the whole image would (see
// Qv_ColorWorldIF::precalculatedImagePixels) and has at least minimumRows rows (or the image
// is one band).
int bandCount(int width, int height, const std::vector<int>& inputChannels, int minimumRows);

} // namespace Qv_Tarvik_ConversionSteps

#pragma once

// One sampled spectrum. Sample k belongs to the wavelength start + k * step.
// end <= 0 means the record holds no spectrum.
constexpr int kSpectrumSamples = 120;

// The longest wavelength a measured spectrum reaches, in nanometres (far infrared): a column
// named beyond it is in another unit (colord names its lights' columns in picometres,
// SPEC_380000) and read as no spectrum.
constexpr int kMaxSpectrumWavelength = 10000;

struct SPECTRUM
{
    int start;
    int end;
    int step;
    double values[kSpectrumSamples];
};

// Number of samples the record's range describes, limited to what the record can hold, so
// that a loop over it never leaves the values array; 0 for an empty or malformed range.
inline int spectrumSampleCount(const SPECTRUM& s)
{
    if (s.end <= 0 || s.step <= 0 || s.end < s.start)
        return 0;
    const long long n = (static_cast<long long>(s.end) - s.start) / s.step + 1;
    return n > kSpectrumSamples ? kSpectrumSamples : static_cast<int>(n);
}

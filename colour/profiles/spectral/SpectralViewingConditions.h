#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

// The spectral viewing conditions tag ('svcn') of a spectral profile: the observer's
// colour-matching functions and the illuminant's power distribution, each on its own
// wavelength range, with the illuminant and surround white points.
//
// Layout after the type signature and 4 reserved bytes: standard observer (u32); observer
// range start, end (half floats, nm), step count (u16), 2 reserved bytes; x̄, ȳ, z̄ (three
// float32 arrays of step count each); standard illuminant (u32); colour temperature (float32,
// K); illuminant range start, end, step count, 2 reserved bytes; power distribution (float32
// array of step count); illuminant XYZ and surround XYZ (three float32 each).
struct SpectralViewingConditions
{
    std::uint32_t standardObserver = 0;
    std::uint16_t observerStart = 0; // half-float bits, kept so that a rewrite is exact
    std::uint16_t observerEnd = 0;
    std::uint16_t observerSteps = 0;
    QVector<float> observer; // 3 x observerSteps: x̄, then ȳ, then z̄
    std::uint32_t standardIlluminant = 0;
    float colorTemperature = 0.0f;
    std::uint16_t illuminantStart = 0;
    std::uint16_t illuminantEnd = 0;
    std::uint16_t illuminantSteps = 0;
    QVector<float> illuminant; // illuminantSteps values
    float illuminantXYZ[3] = {0.0f, 0.0f, 0.0f};
    float surroundXYZ[3] = {0.0f, 0.0f, 0.0f};

    double observerStartNm() const;
    double observerEndNm() const;
    double illuminantStartNm() const;
    double illuminantEndNm() const;

    // False, out untouched, for a tag of another type or one shorter than its counts claim.
    static bool parse(const QByteArray& tag, SpectralViewingConditions* out);
    QByteArray serialise() const;
};

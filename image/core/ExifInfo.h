#pragma once

#include "image/core/DeclaredColour.h"

#include <QtGlobal>

// The Exif values of an image that the exporters carry on.
class ExifInfo
{
public:
    class Rational
    {
    public:
        Rational() = default;
        Rational(int num, int den) : numerator(num), denominator(den) {}
        explicit Rational(double x) { fromDouble(x); }

        // A decimal fraction of x (2.5 gives 25/10, 0.004 gives 1/250); meant for positive x.
        static Rational createFromDouble(double x);
        void fromDouble(double x) { *this = createFromDouble(x); }
        double toDouble() const { return double(numerator) / double(denominator); }
        Rational invers() const { return Rational(denominator, numerator); }
        void multiplyWith(int i) { numerator *= i; }
        void divideBy(int i) { denominator *= i; }
        bool isValid() const { return numerator != 0 && denominator != 0; }
        void swap(Rational& other) noexcept;

        qint32 numerator = 0;
        qint32 denominator = 0;
    };

    Rational exposureTime;
    Rational fNumber;
    qint32 isoSpeedRatings = 0;
    Rational shutterSpeedValue;
    Rational apertureValue;
    Rational focalLength;
    // The print resolution of the first directory: pixels per unit (2 inch, 3 centimetre).
    Rational xResolution;
    Rational yResolution;
    quint16 resolutionUnit = 2;
    // The first directory's Orientation (1 to 8); 0 when it states none.
    quint16 orientation = 0;
    // The Exif ColorSpace: 1 sRGB, 0xFFFF uncalibrated, 0 where the file does not give it.
    quint16 colorSpace = 0;
    // The Interoperability directory's InteropIndex ("R98" for sRGB, "R03" for Adobe RGB, "THM"
    // for a thumbnail), ending in its zero; all zeros where the file does not give it.
    char interopIndex[4] = {0, 0, 0, 0};

    // The colour space these values declare: ColorSpace 1 sRGB; 0xFFFF with InteropIndex "R03"
    // Adobe RGB (1998), as cameras set to it write; anything else nothing.
    DeclaredColour declaredColour() const;
};

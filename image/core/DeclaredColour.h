#pragma once

// What a file says of its colours through its own format rather than by an embedded profile: a
// PNG's sRGB, gAMA and cHRM chunks, Exif ColorSpace and InteropIndex. A reader gives the one
// declaration that counts among those its format holds; an embedded profile wins over it, and
// which channels it applies to is the profile chooser's business.
struct DeclaredColour
{
    enum class Space
    {
        None,     // the file says nothing (Exif ColorSpace 0xFFFF alone says "uncalibrated")
        Srgb,     // a PNG's sRGB chunk, a gAMA and cHRM that libpng takes for sRGB, Exif ColorSpace 1
        AdobeRgb, // Exif ColorSpace 0xFFFF with InteropIndex "R03"
        Gamma,    // a PNG's gAMA, with its cHRM where it has one
    };

    struct Xy
    {
        double x = 0.0;
        double y = 0.0;
        bool operator==(const Xy& o) const { return x == o.x && y == o.y; }
    };

    Space space = Space::None;
    // Gamma: the exponent the samples were encoded with (a gAMA of 45455 is 0.45455); the
    // samples decode by the power 1 / gamma.
    double gamma = 0.0;
    // Gamma: whether the file gives its white and primaries (cHRM); without them, sRGB's hold.
    bool chromaticities = false;
    Xy white, red, green, blue;

    bool operator==(const DeclaredColour& o) const
    {
        return space == o.space && gamma == o.gamma && chromaticities == o.chromaticities &&
               white == o.white && red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const DeclaredColour& o) const { return !(*this == o); }
};

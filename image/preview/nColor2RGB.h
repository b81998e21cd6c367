#pragma once

#include <QtGlobal>

// The RGB appearance of up to n inks printed over one another, by a simple multiplicative
// model: each ink's full-coverage colour is an XYZ relative to the paper (1, 1, 1).
class nColor2RGB
{
public:
    explicit nColor2RGB(uint count);
    ~nColor2RGB();
    nColor2RGB(const nColor2RGB&) = delete;
    nColor2RGB& operator=(const nColor2RGB&) = delete;

    uint inkCount() const { return _inkCount; }

    // The ink's colour as XYZ in percent; an ink index not below the ink count is ignored.
    void setPrimary(uint ink, double X, double Y, double Z);
    // The ink's colour as 8-bit RGB.
    void setPrimary(uint ink, int r, int g, int b);

    // coverage holds one value 0..1 per ink.
    void convert(const double* coverage, double& R, double& G, double& B) const;
    void convert(const double* coverage, int& R, int& G, int& B) const;

private:
    uint _inkCount;
    double* _inkX;
    double* _inkY;
    double* _inkZ;
};

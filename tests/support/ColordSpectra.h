#pragma once

// Reads the spectral tables colord-data ships (CIE observers and illuminants as CGATS files),
// an independent reference for the program's own tables.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The rows of the file's data block, with the wavelength of its first value in `start`.
inline std::vector<std::vector<double>> colordRows(const std::string& path, int* start)
{
    std::ifstream f(path);
    std::string line;
    std::vector<std::vector<double>> rows;
    bool data = false;
    while (std::getline(f, line)) {
        if (line.rfind("SPECTRAL_START_NM", 0) == 0)
            *start = int(std::stod(line.substr(18)));
        else if (line == "BEGIN_DATA")
            data = true;
        else if (line == "END_DATA")
            data = false;
        else if (data) {
            std::istringstream in(line);
            std::vector<double> row;
            for (double v; in >> v;)
                row.push_back(v);
            rows.push_back(row);
        }
    }
    return rows;
}

// A CIE illuminant ("A", "D65") at 5 nm from 360 to 780 nm, from colord-data's table; empty where
// the table is missing or not of one row.
inline std::vector<double> colordLight(const char* name)
{
    int start = 0;
    const auto rows = colordRows(std::string("/usr/share/colord/illuminant/CIE-") + name + ".sp", &start);
    std::vector<double> light;
    if (rows.size() != 1 || rows[0].size() < 2)
        return light;
    // The files run from 300 to 830 nm, at 1 or 5 nm.
    const int step = 530 / int(rows[0].size() - 1);
    for (int nm = 360; nm <= 780; nm += 5)
        if (step > 0 && (nm - start) % step == 0 && size_t((nm - start) / step) < rows[0].size())
            light.push_back(rows[0][size_t((nm - start) / step)]);
    return light;
}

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

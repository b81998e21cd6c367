// Writes the spectral CMM's folder profiles that the program ships, the default template
// "Spec400_10_700-D50-Abs_2deg.icc" and the Lab profile "Lab-D50_2deg.icc", with the
// project's spectral profile codec. The output is committed under resources/spectral/, so
// the program's build never runs this; the tests check that the committed files are what it
// writes.
//
//   ninja -C build/asan tarvik_make_spectral_profiles
//   build/asan/tools/resource-profiles/tarvik_make_spectral_profiles resources/spectral

#include "colour/profiles/spectral/SpectralFolderProfiles.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok =
        write(folder + "/Spec400_10_700-D50-Abs_2deg.icc", SpectralFolderProfiles::reflectanceTemplate()) &&
        write(folder + "/Lab-D50_2deg.icc", SpectralFolderProfiles::labProfile());
    if (!ok) {
        std::fprintf(stderr, "cannot write the profiles into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

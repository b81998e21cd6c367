#pragma once

#include "colour/maths/files/FileStamp.h"
#include "colour/pipeline/Qv_Tarvik_SpectralPixel.h"

#include <QFileInfoList>
#include <QtGlobal>
#include <QString>
#include <QVector>

#include <memory>

// The light of spectral images as an image's set-up and the program's illuminants folder give
// it: the part of the spectral pixel reading that knows the program.
namespace Qv_Tarvik_SpectralPixel {

// The light of an image whose set-up holds the given observer (an entry of the colorimetry's
// observer list; one the weighting tables lack weighs as 2°, and under a table light as D50 and
// 2°) and illuminant (an entry of its illuminant list), with its light file (may be null). Each
// collection's set-up, and each hot folder's, holds its own observer: the screen, the
// densitometer, the fixed points, the export and the hot folders all take it from there, never
// from a setting shared by every collection.
SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile);

// The light and the observer a spectral set-up of that observer, illuminant and light name is
// weighed under, named as the user reads them ("CIE D65, observer CIE 10° (1964)"), by the rule toXYZ
// weighs by: a table light under its observer, else the light file (under 2° where the
// observer has no table), else D50 and 2°. What the image tab names.
QString weighedLightName(int observer, int illuminant, const QString& lightName);

// A light of the program's illuminants folder: the name it is offered and stored by, and the
// files that go by that name.
struct NamedLight
{
    QString name;
    // One file; more than one where files differ only in the case of their suffix ("Lamp.txt"
    // and "Lamp.TXT"): then the name serves as no light, and says which files claim it.
    QFileInfoList files;
};

// The lights of the program's illuminants folder, one per name, sorted by name: its files named
// "*.txt" (the suffix in any case), each a light of the name lightName() gives it. What is not one
// of them (a backup such as "Lamp.bak" or "Lamp.txt~", a table of another kind) is neither offered
// as a light nor read as one. Files the user may not read are listed too: such a light is there,
// and says why it cannot serve. The set-up dialog lists these and every lookup reads from these,
// so that the light offered under a name is the light read under it.
QVector<NamedLight> lightFiles();
// The name a light file is offered and stored by: its file name without the ".txt".
QString lightName(const QFileInfo& file);

// A new spectrum read from the file of the light of lightFiles() whose name is exactly name;
// null when none is found or it does not read, saying in *why (when given) why there is none for
// a name that is not empty: no light file of that name is in the folder, more than one file goes
// by it (none of them is read: each would be a guess), or the one there is cut short, cannot be
// read (also where its user may not read it) or holds no spectrum. *why is emptied when the
// spectrum is read, and for an empty name. The caller deletes it. The set-up dialog, the tab,
// the densitometer, the export and the hot folders all read lights through it.
SPECTRUM* loadIlluminantSpectrum(const QString& name, QString* why);

// The light file that a spectral set-up of that observer, illuminant and light name weighs its
// spectra under, read as loadIlluminantSpectrum reads it: null, with *why empty, where it weighs
// under none (it names no file, or its observer and illuminant are weighed from the tables, which
// come first); null, with *why saying why, where the file it names cannot serve. The work that
// would weigh under that file fails with the reason, never weighing under another light.
SPECTRUM* lightFileFor(int observer, int illuminant, const QString& name, QString* why);

// The light file of a spectral set-up as lightFileFor reads it, held between readings for as
// long as it is what the folder holds: each update() looks at the illuminants folder and at the
// file read (which file, its size and its times of change) and reads again where either
// changed, or changed so shortly before it was read that a later change could keep its times
// (FileStamp), so that a light file deleted, replaced, rewritten or made unreadable meanwhile is
// never weighed under. An image tab holds one and hands it to the readouts of its pixels: the
// picture and the readouts weigh under one reading of the file. Used in one thread.
class HeldLight
{
public:
    HeldLight();
    ~HeldLight();
    HeldLight(const HeldLight&) = delete;
    HeldLight& operator=(const HeldLight&) = delete;

    // Takes the light of that set-up; true where the spectrum or the failure it holds changed.
    bool update(int observer, int illuminant, const QString& name);
    // As update() where it holds another set-up; where it holds this one, it stays as it was
    // read, without a look at the files: what reads under a light another holds and keeps up to
    // date reads under that reading.
    bool follow(int observer, int illuminant, const QString& name);
    // Holds no light, as for a set-up that is not spectral.
    void clear();

    // Null where the set-up weighs under no file, or its file cannot serve.
    const SPECTRUM* spectrum() const { return m_spectrum.get(); }
    // Why the file the set-up names cannot serve; empty when it can or none is named.
    const QString& failure() const { return m_failure; }
    // The light file found for the set-up, whether or not it could be read; empty where none
    // was found or none is named. What a watch of the file (beside its folder) looks at.
    const QString& path() const { return m_path; }
    // Counts the changes of the spectrum or the failure held: what was worked out under the
    // light while this stayed the same holds still.
    quint64 changes() const { return m_changes; }

private:
    // Holds this spectrum and failure, counting a change where they differ from those held.
    void hold(SPECTRUM* spectrum, const QString& failure);

    bool m_held = false;
    int m_observer = 0;
    int m_illuminant = 0;
    QString m_name;
    QString m_path; // of the file read; empty where none was found
    // The folder and the file as they stood just before the light was read.
    FileStamp m_folder;
    FileStamp m_file;
    std::unique_ptr<SPECTRUM> m_spectrum;
    QString m_failure;
    quint64 m_changes = 0;
};

} // namespace Qv_Tarvik_SpectralPixel

#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

#include <memory>

// A profile opened when it is first asked for, from the path named when it was made. A
// collection opens up to a thousand tabs at once, and most are never shown: opening their
// default profiles up front read and parsed three files per tab and made opening a full
// collection take minutes. Used in the GUI thread only.
class Qv_Tarvik_LazyProfile
{
public:
    explicit Qv_Tarvik_LazyProfile(QString path) : m_path(std::move(path)) {}

    // Null when the path is empty or the file cannot be opened as a profile.
    const Qv_ColorProfileIF* get() const
    {
        if (!m_opened) {
            m_opened = true;
            m_profile.reset(m_path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(m_path));
        }
        return m_profile.get();
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    mutable bool m_opened = false;
    mutable std::unique_ptr<Qv_ColorProfileIF> m_profile;
};

// The profiles that RGB and CMYK pixels of a file naming no colour space of its own are read
// through: the Preferences' defaults for such files as they were when this was made. An image
// tab draws its picture through one of these and hands the same to whatever reads its pixels
// out, so that the picture and its readouts never read through different defaults; a change of
// the Preferences gives the tab a new one (isCurrent()), which both then take. Used in the GUI
// thread only.
class Qv_Tarvik_AssumedProfiles
{
public:
    Qv_Tarvik_AssumedProfiles();

    const Qv_ColorProfileIF* rgb() const { return m_rgb.get(); }
    const Qv_ColorProfileIF* cmyk() const { return m_cmyk.get(); }
    // rgb() or cmyk() for a file of that colour space; null for any other.
    const Qv_ColorProfileIF* of(Qv_ColorProfileIF::eColorSpace space) const;
    // Whether the Preferences still name these defaults.
    bool isCurrent() const;

private:
    Qv_Tarvik_LazyProfile m_rgb;
    Qv_Tarvik_LazyProfile m_cmyk;
};

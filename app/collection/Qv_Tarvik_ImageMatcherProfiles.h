#pragma once

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

#include <memory>

// The profiles an image tab opens anew for each of its jobs (clouds, export); the caller owns
// what it gets.
namespace Qv_Tarvik_ImageMatcherProfiles {

// Null for an empty path.
inline Qv_ColorProfileIF* openProfile(const QString& path)
{
    return path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path);
}

// A profile opened when it is first asked for, from the path named when the tab was made. A
// collection opens up to a thousand tabs at once, and most are never shown: opening their
// default profiles up front read and parsed three files per tab and made opening a full
// collection take minutes. Used in the GUI thread only.
class LazyProfile
{
public:
    explicit LazyProfile(QString path) : m_path(std::move(path)) {}

    // Null when the path is empty or the file cannot be opened as a profile.
    const Qv_ColorProfileIF* get() const
    {
        if (!m_opened) {
            m_opened = true;
            m_profile.reset(openProfile(m_path));
        }
        return m_profile.get();
    }

private:
    QString m_path;
    mutable bool m_opened = false;
    mutable std::unique_ptr<Qv_ColorProfileIF> m_profile;
};

} // namespace Qv_Tarvik_ImageMatcherProfiles

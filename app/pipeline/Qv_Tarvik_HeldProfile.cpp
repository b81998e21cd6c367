#include "app/pipeline/Qv_Tarvik_HeldProfile.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QFile>

namespace Qv_Tarvik_SetUpProfile {

HeldProfile::HeldProfile() = default;

HeldProfile::~HeldProfile() = default;

bool HeldProfile::update(const QString& path)
{
    const FileStamp now = path.isEmpty() ? FileStamp() : FileStamp::of(QFile::encodeName(path).constData());
    // A name that leads to no file (or to a built-in profile, which never changes) stays as it
    // was until it leads to one.
    if (m_held && path == m_path && m_stamp.unchangedAt(now))
        return false;
    m_held = true;
    m_path = path;
    // Stamped before it is read: a change while it is read is found at the next update.
    m_stamp = now;
    m_profile.reset(path.isEmpty() ? nullptr : Qv_ColorProfileIF::createProfile(path));
    return true;
}

} // namespace Qv_Tarvik_SetUpProfile

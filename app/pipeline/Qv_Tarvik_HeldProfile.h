#pragma once

#include "colour/maths/files/FileStamp.h"

#include <QString>

#include <memory>

class Qv_ColorProfileIF;

namespace Qv_Tarvik_SetUpProfile {

// The profile a set-up names by its file, held between the pictures converted under it for as
// long as it is what the file holds: each update() looks at the file (which file the name leads
// to, its size and its times of change) and opens it again where it changed, or where it changed
// so shortly before it was read that a later change could keep its times (FileStamp). The
// profile keeps the bytes it was made of, so its copies and what is embedded of it are what
// its pixels were converted through. A profile deleted,
// replaced, rewritten or made unreadable meanwhile is never converted through; one put back is
// taken at the next update. Nothing is read while the file stays as it was. Used in one thread.
class HeldProfile
{
public:
    HeldProfile();
    ~HeldProfile();
    HeldProfile(const HeldProfile&) = delete;
    HeldProfile& operator=(const HeldProfile&) = delete;

    // Takes the profile of the file at path (none for an empty path); true where what it holds
    // may have changed, false where the profile held is still the file's.
    bool update(const QString& path);

    // Null where no file is named or it does not open as a profile now.
    Qv_ColorProfileIF* profile() const { return m_profile.get(); }

private:
    bool m_held = false;
    QString m_path;
    // The file as it stood just before it was opened.
    FileStamp m_stamp;
    std::unique_ptr<Qv_ColorProfileIF> m_profile;
};

} // namespace Qv_Tarvik_SetUpProfile

#pragma once

#include <QVector>

// Stands in for an image's cancel and progress callbacks: keeps every progress fraction and
// asks to cancel once it has been asked more than cancelAfter times (never when negative).
struct CallbackRecorder {
    QVector<double> fractions;
    int cancelAfter = -1;
    int asked = 0;
    static bool cancel(void* user)
    {
        auto* r = static_cast<CallbackRecorder*>(user);
        ++r->asked;
        return r->cancelAfter >= 0 && r->asked > r->cancelAfter;
    }
    static void progress(void* user, double f) { static_cast<CallbackRecorder*>(user)->fractions.append(f); }
};

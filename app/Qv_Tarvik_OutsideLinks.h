#pragma once

#include <QObject>
#include <QUrl>

// The web and mail links the program's panels open go to the desktop's opener (xdg-open),
// started detached with the temporary folder the run was given: a browser it starts may outlive
// the run, whose own temporary folder goes with it (see Qv_Tarvik_RunFolder). Installed for
// as long as the object lives.
class Qv_Tarvik_OutsideLinks : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_OutsideLinks();
    ~Qv_Tarvik_OutsideLinks() override;

public slots:
    void open(const QUrl& url);
};

/*
 * Keeps the stored session in step with the running program: writeSessionSoon restarts the
 * sessionWrite timer, so a burst of changes ends in one writeSession. writeSession replaces the
 * stored collections and hot folders with the current ones and then writes the settings file.
 * Nothing is stored while quitting or tearing down.
 */
#include "app/Qv_Tarvik_Application.h"

#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/core/Qv_Tarvik_Settings.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

void Qv_Tarvik_Application::writeSessionSoon()
{
    // start() on a running timer restarts it, so the write waits for the last change.
    if (!quitting && !tearingDown)
        sessionWrite->start();
}

void Qv_Tarvik_Application::writeSession()
{
    if (quitting || tearingDown)
        return;
    storeCollections();
    storeHotfolders();
    writeSettings(true);
}

void Qv_Tarvik_Application::storeCollections()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    // Old entries are removed from the last down to index 0 before the new count is set: with 3
    // stored and 2 open, entries 2, 1 and 0 go and 2 are written.
    for (int c = settings->collectionCount(); c >= 1; --c)
        settings->removeCollection(c - 1);
    settings->setCollectionCount(collectionWindows.size());
    for (int i = 0; i < collectionWindows.size(); ++i) {
        const Qv_Tarvik_CollectionWindow* win = collectionWindows.at(i);
        settings->setCollection(i, win->geometry(), storedName(win), win->imageIndex(), win->imagePathList(),
                                win->imageParameterList(), win->imageParameter(), win->fixedDensiPtsList(),
                                win->wantSyncParameter());
    }
}

void Qv_Tarvik_Application::storeHotfolders()
{
    if (!hotfolderList)
        return;
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    for (int h = settings->hotfolderCount(); h >= 1; --h)
        settings->removeHotfolder(h - 1);
    // Hot folders are stored in the order the map iterates, numbered from 0.
    const auto& items = hotfolderList->const_map();
    settings->setHotfolderCount(items.size());
    int i = 0;
    for (auto it = items.cbegin(); it != items.cend(); ++it, ++i) {
        const Qv_Tarvik_HotfolderItem* item = it.value();
        settings->setHotfolder(i, item->imageParameter(), item->inputFolderPath(), item->processedFolderPath(),
                               item->doneFolderPath(), item->errorFolderPath(), item->name());
    }
}

bool Qv_Tarvik_Application::writeSettings(bool tellUser)
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    if (settings->sync()) {
        // A success clears the flag, so the next failure is shown again.
        settingsFailureShown = false;
        return true;
    }
    qWarning("the settings could not be written to %s; the file keeps what it held before",
             qPrintable(settings->fileName()));
    // The log line is written on every failure; the message box appears once per run of failures,
    // and only when tellUser is set.
    if (tellUser && !settingsFailureShown) {
        settingsFailureShown = true;
        // Plain text: the path is shown as it is, never as markup.
        QMessageBox box(QMessageBox::Warning, tr("Settings", "Dialog caption"),
                        tr("The settings could not be written to '%1'. The program keeps them while it runs and "
                           "tries again at the next change and at Quit.",
                           "Error message dialog text")
                            .arg(QDir::toNativeSeparators(settings->fileName())));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return false;
}

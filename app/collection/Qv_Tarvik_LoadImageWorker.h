#pragma once

#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"

#include <QObject>
#include <QString>

class OpenedFile;

// Loads one image file for one image tab, in a thread of its own. Measurement charts (QTX files,
// and CGATS files whatever their name) become chart images first; every file that is not one of
// the common picture kinds passes the program's raw-decoding gate, which admits one decoder at a
// time. A load that fails says why. The file is opened once: its kind, its gate and its pixels
// all come from that descriptor. The loaded image is swapped into the target, the reader the
// opened file went to into the target reader, and what the user must know of the picture (a
// chart whose Lab its picture clips) into the target note, only when the load succeeded and was
// not cancelled; the owner of all three must keep them alive until the worker has finished.
class Qv_Tarvik_LoadImageWorker : public QObject
{
    Q_OBJECT

public:
    Qv_Tarvik_LoadImageWorker(Image& target, FileReader& targetReader, QString& targetNote, const QString& path);
    ~Qv_Tarvik_LoadImageWorker() override;

    // True when the opened file (path names it, for its suffix) must pass the raw-decoding gate:
    // its lower-case suffix is not one of the common picture suffixes, or, where the suffix does
    // not decide, its first bytes are no common picture's.
    static bool needsRawGate(OpenedFile& file, const QString& path);

public slots:
    void loadImage();
    // Callable from any thread.
    void requestCancel();

signals:
    void progress(double fraction);
    void success(bool ok);
    // The load failed (not on a cancel or the program's stop): why, in words for the user.
    void failed(const QString& reason);
    void finished();

private:
    bool isCancelled();
    // Loads the opened file as the reader its first bytes chose.
    bool loadChosenFile(OpenedFile& file, FileReader reader);
    // Converts a measurement file, read through the descriptor it was sniffed by, into its chart
    // picture; false, with the reason in failure, when no picture was made. What the picture
    // could not hold is said in note.
    bool makeChartPicture(OpenedFile& chart, const QString& chartName, const QString& picture);

    static bool cancelCallback(void* user);
    static void progressCallback(void* user, double fraction);

    const QString path;
    Image& target;
    FileReader& targetReader;
    QString& targetNote;
    Image ownImage;
    QString failure;
    QString note;
    Qv_Tarvik_CancelFlag cancel;
};

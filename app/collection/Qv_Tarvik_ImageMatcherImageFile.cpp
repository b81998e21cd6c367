#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_RunFolder.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/collection/Qv_Tarvik_ImageFileDialog.h"
#include "app/collection/Qv_Tarvik_ImageMatcherForm.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

// An image tab's image file: typed or chosen, and handed to the profiling program.

void Qv_Tarvik_ImageMatcher::catchClickedCreateProfile()
{
    if (_imagePath.isEmpty())
        return;
    const QString program = Qv_Tarvik_Settings::instance() ? Qv_Tarvik_Settings::instance()->appPathQvPellam() : QString();
    if (program.isEmpty()) {
        showWarning(tr("No application Quorvel Pellam - specify it in Preferences dialog, please!",
                       "Error message dialog text"));
        return;
    }
    // The companion program's own path from the settings, started directly with an argument
    // list: no shell sees the image path. It outlives this run, so it gets the temporary folder
    // the run was given, not the run's own.
    const QFileInfo info(program);
    QProcess companion;
    companion.setProgram(info.absoluteFilePath());
    companion.setArguments({QStringLiteral("-useLastJob"), QStringLiteral("-chartImage"),
                            QDir::toNativeSeparators(_imagePath)});
    companion.setProcessEnvironment(Qv_Tarvik_RunFolder::outsideEnvironment());
    const bool started = info.isFile() && info.isExecutable() && companion.startDetached();
    if (!started)
        showWarning(tr("Cannot start application - correct it in Preferences dialog, please!",
                       "Error message dialog text"));
}

void Qv_Tarvik_ImageMatcher::catchEditedImagePath()
{
    setImagePath(_ui->ledImagePath->text(), true);
}

void Qv_Tarvik_ImageMatcher::catchChooseImagePath()
{
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString start = settings ? settings->lastImageParent() : QString();
    if (start.isEmpty())
        start = Qv_Tarvik_ApplicationPaths::picturesDirPath();
    const QString path = Qv_Tarvik_ImageFileDialog::chooseFile(this, tr("Choose image file to open"), start);
    if (path.isEmpty())
        return;
    if (settings)
        settings->setLastImageParent(QFileInfo(path).absolutePath());
    setImagePath(path, true);
}

/*
 * Splits the private-data block at its NUL bytes once, in the constructor, and keeps the parts. It
 * builds two grid rows per pair: the tag label above its Save button on the left, and the
 * read-only text spanning both rows on the right, with OK below them all. Each Save button passes
 * its pair index k to catchSaveBtnClicked. That slot takes a desktop proposal from
 * proposedFilePath, lets the user choose through the save dialog, and writes the pair's bytes
 * through Qv_SaveFile.
 */
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "ui_Qv_Tarvik_ProfilePrivateDataDialog.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"
#include "app/dialogs/Qv_Tarvik_ScreenFit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

Qv_Tarvik_ProfilePrivateDataDialog::Qv_Tarvik_ProfilePrivateDataDialog(const QString& profileName,
                                                                       const QByteArray& privateData,
                                                                       QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , _ui(new Ui::Qv_Tarvik_ProfilePrivateDataDialog)
    , _profileName(profileName)
    , _parts(privateData.split('\0'))
{
    _ui->setupUi(this);

    int pairs = 0;
    // With fewer than three parts or another first part, no pair is built and the dialog shows
    // only OK.
    if (_parts.size() >= 3 && _parts.at(0) == QByteArrayLiteral("Quorvel")) {
        // Pair k has its tag at part 2k+1 and its text at 2k+2. Six parts (marker, A, a, B, b, C)
        // give pairs 0 and 1; the lone trailing "C" has no text and is skipped.
        for (int k = 0; 2 * k + 2 < _parts.size(); ++k) {
            const QString tag = QString::fromUtf8(_parts.at(2 * k + 1));
            auto* label = new QLabel(tag, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            auto* save = new QPushButton(tr("Save"), this);
            // Captures k by value, so each button saves its own pair.
            connect(save, &QPushButton::clicked, this, [this, k] { catchSaveBtnClicked(k); });
            auto* text = new QPlainTextEdit(this);
            text->setReadOnly(true);
            text->setPlainText(QString::fromUtf8(_parts.at(2 * k + 2)));
            _ui->gridLayout->addWidget(label, 2 * k, 0);
            _ui->gridLayout->addWidget(save, 2 * k + 1, 0);
            // Spans rows 2k and 2k+1, so the label and the button stack beside the text.
            _ui->gridLayout->addWidget(text, 2 * k, 1, 2, 1);
            // An Exif pair gets half the stretch of any other pair, so it takes less of the extra
            // height.
            const int stretch = tag == QLatin1String("Exif") ? 1 : 2;
            _ui->gridLayout->setRowStretch(2 * k, stretch);
            _ui->gridLayout->setRowStretch(2 * k + 1, stretch);
            pairs = k + 1;
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Goes into the row after the last pair; with no pairs that is row 0. It spans both columns.
    _ui->gridLayout->addWidget(buttons, 2 * pairs, 0, 1, 2);
    boundToScreen(this);
}

Qv_Tarvik_ProfilePrivateDataDialog::~Qv_Tarvik_ProfilePrivateDataDialog()
{
    // _ui is a raw pointer created in the constructor, so the dialog deletes it here.
    delete _ui;
}

QString Qv_Tarvik_ProfilePrivateDataDialog::proposedFilePath(int row) const
{
    // Uses the same bound as the constructor's loop, so a row without a built pair, or a negative
    // row, gives an empty proposal.
    if (row < 0 || 2 * row + 2 >= _parts.size())
        return QString();
    QString tag = QString::fromUtf8(_parts.at(2 * row + 1));
    // Decided on the tag as read, before separators are replaced. Example: profile "Foo" with tag
    // "Exif" gives "<desktop>/Foo - Exif.xml"; any other tag gives .txt.
    const bool xml = tag == QLatin1String("Exif") || tag == QLatin1String("wofl");
    // The tag name comes from the profile file: it must not lead the proposal out of the folder.
    tag.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return Qv_Tarvik_ApplicationPaths::desktopDirPath() + QLatin1Char('/') + _profileName
           + QStringLiteral(" - ") + tag + (xml ? QStringLiteral(".xml") : QStringLiteral(".txt"));
}

void Qv_Tarvik_ProfilePrivateDataDialog::catchSaveBtnClicked(int row)
{
    const QString proposal = proposedFilePath(row);
    if (proposal.isEmpty())
        return;
    const QString tag = QString::fromUtf8(_parts.at(2 * row + 1));
    const QString title = tr("Save '%1' tag into Text File").arg(tag);
    // The proposal's suffix is the kind of text the tag holds.
    const QStringList suffixes{QFileInfo(proposal).suffix()};
    // Passes no name filter, so only the single suffix drives the completion of a typed name.
    const QString path = Qv_Tarvik_SaveFileDialog::choosePath(this, title, proposal, QString(), suffixes);
    if (path.isEmpty())
        return;
    // Written whole or not at all, so a failed write never leaves half a file in place of an old one.
    QString why;
    // Writes the part's raw bytes, not the decoded text. On failure, why holds the reason shown
    // below.
    if (Qv_SaveFile::write(path, _parts.at(2 * row + 2), &why))
        return;
    QMessageBox box(QMessageBox::Warning, title,
                    tr("Cannot save the '%1' tag to '%2': %3").arg(tag, QDir::toNativeSeparators(path), why),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // a tag name from the profile, and a path, shown as they are
    box.exec();
}

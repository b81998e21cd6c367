#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class Qv_Tarvik_ProfilePrivateDataDialog;
}

// Shows the text tags of a profile's private-data block ("Quorvel", then pairs of tag name and
// text, all separated by NUL bytes), each with a button that saves its text into a file.
class Qv_Tarvik_ProfilePrivateDataDialog : public QDialog
{
    Q_OBJECT

public:
    Qv_Tarvik_ProfilePrivateDataDialog(const QString& profileName, const QByteArray& privateData,
                                       QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ProfilePrivateDataDialog() override;

    // The file proposed for saving the tag of pair `row`; empty when the pair has no text.
    QString proposedFilePath(int row) const;

public slots:
    void catchSaveBtnClicked(int row);

private:
    Ui::Qv_Tarvik_ProfilePrivateDataDialog* _ui;
    QString _profileName;
    QList<QByteArray> _parts;
};

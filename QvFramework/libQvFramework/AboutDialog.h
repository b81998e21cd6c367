#pragma once

#include <QDialog>
#include <QString>

class Ui_AboutDialog;

// The product identity in a small fixed-size window: logo, vendor and product, version lines
// and a last line in rich text.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(QWidget* parent, const QString& imagePath);
    ~AboutDialog() override;

    void setParameters(const QString& vendor, const QString& product, const QString& version, const QString& build,
                       const QString& profilerVersion, const QString& lastLine);

private:
    Ui_AboutDialog* ui;
};

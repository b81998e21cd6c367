#pragma once

#include <QDialog>
#include <QString>

class QSettings;
class QTimer;
class QvFramework;
class QvrSOAPRequest;
class Ui_UpdateDialog;

// Asks the product-data service for the latest release and tells the user whether the
// installed one is current, with a download link when it is not. Its two boxes keep the wish
// for automatic checks and switch the proxy, after which the question is asked again.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateDialog(QWidget* parent, QvFramework* framework);
    ~UpdateDialog() override;

    // Keeps the product data; with forced set, sends the first request and runs the dialog
    // modally until the user closes it.
    void setParameters(const QString& vendor, const QString& product, const QString& installedVersion,
                       const QString& productId, bool forced);

    // The key the service asks of its clients: the product-store setting "updateClientKey",
    // else the built-in one.
    QString clientKey() const;
    static QString defaultClientKey();
    // The address the download link leads to, with "/files/" and the file name after it.
    static QString downloadHost();
    // Whether `latest` is a later release than `installed`, part by part as numbers ("10.0" is
    // later than "9.1", "2.1" and "2.1.0" are one release); text after the numbers does not
    // count. False when either has no number to compare.
    static bool isNewer(const QString& installed, const QString& latest);

    // Shows the outcome of the check in the dialog's text, wrapped within the dialog's fixed size.
    void report(const QString& text, Qt::TextFormat format = Qt::PlainText);

public slots:
    void processTimer();
    void updateLabel(int code);
    void linkClicked(const QString& link);
    void autoCheckClicked();
    void proxyClicked();

private:
    void sendRequest();

    static constexpr int kReportPointSize = 12;
    static constexpr int kSmallestReportPointSize = 8;

    Ui_UpdateDialog* ui;
    QvFramework* framework;
    QString vendorName;
    QString productName;
    QString installedVersion;
    QString productId;
    QvrSOAPRequest* request = nullptr;
    QSettings* sharedSettings = nullptr;
    int progressValue = 0;
    QTimer* timer;
};

#include "QvFramework/libQvFramework/UpdateDialog.h"

#include "QvFramework/libQvFramework/ProxyDialog.h"
#include "QvFramework/libQvFramework/QvFramework.h"
#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

class Ui_UpdateDialog
{
public:
    QLabel* back;
    QLabel* label;
    QPushButton* okButton;
    QProgressBar* progressBar;
    QLabel* progressLabel;
    QCheckBox* checkBox;
    QCheckBox* checkBox_2;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("UpdateDialog"));
        dialog->resize(400, 200);
        dialog->setMinimumSize(400, 200);
        dialog->setMaximumSize(400, 200);
        dialog->setStyleSheet(QStringLiteral("#UpdateDialog{\nbackground-color: rgb(220, 220, 220);\n}"));

        // Made from the bottom of the stack to its top.
        back = new QLabel(dialog);
        back->setObjectName(QStringLiteral("back"));
        back->setGeometry(0, 0, 400, 200);
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(17, 12, 366, 96);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setIndent(0);
        // A reason names hosts and proxies: it runs to several lines within the label.
        label->setWordWrap(true);
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setGeometry(290, 165, 101, 28);
        okButton->setAutoDefault(true);
        okButton->setDefault(true);
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setGeometry(110, 40, 181, 23);
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        progressLabel = new QLabel(dialog);
        progressLabel->setObjectName(QStringLiteral("progressLabel"));
        progressLabel->setGeometry(120, 70, 161, 21);
        QFont small = progressLabel->font();
        small.setPointSize(10);
        progressLabel->setFont(small);
        checkBox = checkBoxAt(dialog, "checkBox", 115);
        checkBox_2 = checkBoxAt(dialog, "checkBox_2", 140);

        dialog->setWindowTitle(QCoreApplication::translate("UpdateDialog", "Nach Updates suchen..."));
        okButton->setText(QCoreApplication::translate("UpdateDialog", "Ok"));
        progressLabel->setText(QCoreApplication::translate("UpdateDialog", "Suche nach Updates..."));
        checkBox->setText(QCoreApplication::translate("UpdateDialog", "Automatisch nach Updates suchen"));
        checkBox_2->setText(QCoreApplication::translate("UpdateDialog", "Proxy Server Konfiguration"));
    }

private:
    static QCheckBox* checkBoxAt(QWidget* parent, const char* name, int y)
    {
        auto* box = new QCheckBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(15, y, 371, 21);
        QFont font = box->font();
        font.setPointSize(12);
        box->setFont(font);
        return box;
    }
};

UpdateDialog::UpdateDialog(QWidget* parent, QvFramework* framework_)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_UpdateDialog)
    , framework(framework_)
    , timer(new QTimer(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);

    setWindowIcon(QIcon(QPixmap(QvFrameworkPaths::firstExisting({QStringLiteral("/about.png"), QStringLiteral("/pics_oem/about.png")}))));
    ui->back->setPixmap(QPixmap(QvFrameworkPaths::resourcesPath() + QStringLiteral("/libQvFramework/background.png")));

    ui->label->hide();
    QFont font = ui->label->font();
    font.setPointSize(kReportPointSize);
    ui->label->setFont(font);
    ui->checkBox->setFont(font);
    ui->checkBox_2->setFont(font);

    sharedSettings = new QSettings(QSettings::UserScope,
                                   framework->QvFindStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                                       framework->QvFindStyleElement(QStringLiteral("prefdomain")),
                                   QStringLiteral("QvFramework"));
    ui->checkBox->setChecked(framework->QvGetPrefsValue(QStringLiteral("checkUpdate"), false) == QLatin1String("1"));
    ui->checkBox_2->setChecked(sharedSettings->value(QStringLiteral("puseproxy")).toBool());

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->label, &QLabel::linkActivated, this, &UpdateDialog::linkClicked);
    connect(timer, &QTimer::timeout, this, &UpdateDialog::processTimer);
    connect(ui->checkBox, &QCheckBox::clicked, this, &UpdateDialog::autoCheckClicked);
    connect(ui->checkBox_2, &QCheckBox::clicked, this, &UpdateDialog::proxyClicked);
    timer->start(500);
}

UpdateDialog::~UpdateDialog()
{
    delete request;
    delete sharedSettings;
    delete ui;
}

QString UpdateDialog::defaultClientKey()
{
    return QStringLiteral("qmvx**482t51??**!wr--pk73");
}

QString UpdateDialog::clientKey() const
{
    const QString key = framework->QvGetPrefsValue(QStringLiteral("updateClientKey"), false);
    return key.isEmpty() ? defaultClientKey() : key;
}

QString UpdateDialog::downloadHost()
{
    return QStringLiteral("http://download.quorvel.com");
}

namespace {

// The release numbers a version text begins with, trailing zeros left out; false when it begins
// with none.
bool releaseOf(const QString& text, QVersionNumber* number)
{
    int suffix = 0;
    *number = QVersionNumber::fromString(text.trimmed(), &suffix).normalized();
    return suffix > 0;
}

} // namespace

bool UpdateDialog::isNewer(const QString& installed, const QString& latest)
{
    QVersionNumber have, offered;
    return releaseOf(installed, &have) && releaseOf(latest, &offered) && have < offered;
}

void UpdateDialog::setParameters(const QString& vendor, const QString& product, const QString& installed,
                                 const QString& id, bool forced)
{
    vendorName = vendor;
    productName = product;
    installedVersion = installed;
    productId = id;
    if (!forced)
        return;
    sendRequest();
    exec();
}

void UpdateDialog::sendRequest()
{
    // Only the request made last reports; one that is still on its way is dropped.
    if (request) {
        disconnect(request, nullptr, this, nullptr);
        request->deleteLater();
    }
    request = new QvrSOAPRequest();
    connect(request, &QvrSOAPRequest::finishedVersionRequest, this, &UpdateDialog::updateLabel);
    request->VersionRequest(clientKey(), productId);
}

void UpdateDialog::processTimer()
{
    progressValue = progressValue <= 95 ? progressValue + 5 : 0;
    ui->progressBar->setValue(progressValue);
}

void UpdateDialog::updateLabel(int code)
{
    if (sender() && sender() != request)
        return;
    timer->stop();
    ui->progressBar->hide();
    ui->progressLabel->hide();
    ui->label->show();

    // Reasons name hosts from the settings: never read as markup.
    if (code == QvrSOAPRequest::NoResult) {
        report(tr("rErrParse"));
        return;
    }
    // The network's own reason, where it gave one.
    const QString reason = request ? request->failure() : QString();
    if (code == QvrSOAPRequest::TimedOut) {
        report(reason.isEmpty() ? tr("rTimeout") : tr("The update service did not answer in time: %1.").arg(reason));
        return;
    }
    if (code != QvrSOAPRequest::ResultAvailable || !request) {
        report(reason.isEmpty() ? tr("rErrUnknown")
                                : tr("The update service could not be reached: %1.").arg(reason));
        return;
    }

    const QString latest = request->version;
    // A reply that names no release says nothing about this one: it is not "up-to-date".
    QVersionNumber offered;
    if (!releaseOf(latest, &offered)) {
        report(tr("rErrParse"));
        return;
    }
    if (isNewer(installedVersion, latest)) {
        // What the service names goes into the link as one path segment and into the text as
        // text, so that no reply can turn the link elsewhere.
        const QString file = QString::fromLatin1(QUrl::toPercentEncoding(request->fileName));
        report(tr("A newer version of %1 %2<br>is available:<br>Installed version: %3<br>"
                  "<b>Latest version: %5<br><a href=\"%6/files/%4\">Download version %5 now&hellip;</a>")
                   .arg(vendorName.toHtmlEscaped(), productName.toHtmlEscaped(), installedVersion.toHtmlEscaped(),
                        file, latest.toHtmlEscaped(), downloadHost()),
               Qt::RichText);
    } else {
        report(tr("%1 %2 is up-to-date.").arg(vendorName, productName));
    }
}

void UpdateDialog::report(const QString& text, Qt::TextFormat format)
{
    QLabel* label = ui->label;
    label->setTextFormat(format);
    label->setText(text);
    // The dialog keeps its size. Wrapped, a reason fits the label; one that still takes more
    // lines than it holds (a proxy's name longer than a line) is set smaller until it fits.
    QFont font = label->font();
    font.setPointSize(kReportPointSize);
    label->setFont(font);
    while (label->heightForWidth(label->width()) > label->height() &&
           font.pointSize() > kSmallestReportPointSize) {
        font.setPointSize(font.pointSize() - 1);
        label->setFont(font);
    }
}

void UpdateDialog::linkClicked(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
    close();
}

void UpdateDialog::autoCheckClicked()
{
    framework->QvSetPrefsValue(QStringLiteral("checkUpdate"),
                               ui->checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
}

void UpdateDialog::proxyClicked()
{
    sharedSettings->setValue(QStringLiteral("puseproxy"), ui->checkBox_2->isChecked());
    sharedSettings->sync();
    if (ui->checkBox_2->isChecked()) {
        ProxyDialog proxy(this, sharedSettings);
        proxy.exec();
    }
    ui->checkBox_2->setChecked(sharedSettings->value(QStringLiteral("puseproxy")).toBool());
    sendRequest();
}

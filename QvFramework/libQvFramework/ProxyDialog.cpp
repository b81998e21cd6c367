/*
 * Edits the proxy settings in a fixed 400 by 240 application-modal window. Ui_ProxyDialog places
 * every widget at an absolute position and sets its texts. The constructor fills the fields from
 * the settings object under the keys phost, pport, ptype, plogin and puser, with the password
 * going through QvProxyPassword, and wires the check box and the two buttons. pNeedLogin ties the
 * user and password fields to the check box, pOK writes the fields back, and pCancel turns the
 * proxy off; both of the last two sync the store before closing the dialog.
 */
#include "QvFramework/libQvFramework/ProxyDialog.h"

#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/QvProxyPassword.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

// Every widget gets a fixed geometry rather than a layout, which the fixed window size allows.
// setupUi fills all pointers.
class Ui_ProxyDialog
{
public:
    QLabel* back;
    QCheckBox* checkBoxNeedLogin;
    QLineEdit* lineEditHost;
    QLineEdit* lineEditPort;
    QLabel* labelDot;
    QLineEdit* lineEditUser;
    QLineEdit* lineEditPassword;
    QLabel* labelUser;
    QLabel* labelPassword;
    QLabel* labelType;
    QComboBox* comboBoxType;
    QDialogButtonBox* buttonBox;
    QLabel* labelPassword_2;
    QLabel* labelPassword_3;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("ProxyDialog"));
        dialog->resize(400, 240);
        dialog->setMinimumSize(400, 240);
        dialog->setMaximumSize(400, 240);
        // Application modality blocks input to every other window while the dialog is shown.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setStyleSheet(QStringLiteral("#ProxyDialog{\nbackground-color: rgb(220, 220, 220);\n}"));

        // Created first so that the later siblings are drawn above this full-window backdrop.
        back = label(dialog, "back", QRect(0, 0, 400, 240), Qt::Alignment());
        checkBoxNeedLogin = new QCheckBox(dialog);
        checkBoxNeedLogin->setObjectName(QStringLiteral("checkBoxNeedLogin"));
        checkBoxNeedLogin->setGeometry(15, 105, 371, 21);
        QFont font = checkBoxNeedLogin->font();
        font.setPointSize(12);
        checkBoxNeedLogin->setFont(font);
        lineEditHost = lineEdit(dialog, "lineEditHost", QRect(15, 35, 305, 22));
        lineEditPort = lineEdit(dialog, "lineEditPort", QRect(340, 35, 46, 22));
        // This is only a hint to input methods; the port range itself is held by the validator the
        // constructor adds.
        lineEditPort->setInputMethodHints(Qt::ImhDigitsOnly);
        labelDot = label(dialog, "labelDot", QRect(322, 38, 16, 17), Qt::AlignCenter);
        lineEditUser = lineEdit(dialog, "lineEditUser", QRect(129, 135, 256, 22));
        lineEditPassword = lineEdit(dialog, "lineEditPassword", QRect(129, 170, 256, 22));
        lineEditPassword->setEchoMode(QLineEdit::Password);
        labelUser = label(dialog, "labelUser", QRect(15, 138, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        labelPassword = label(dialog, "labelPassword", QRect(15, 173, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        labelType = label(dialog, "labelType", QRect(15, 70, 108, 17), Qt::AlignRight | Qt::AlignVCenter);
        comboBoxType = new QComboBox(dialog);
        comboBoxType->setObjectName(QStringLiteral("comboBoxType"));
        comboBoxType->setGeometry(129, 67, 191, 26);
        comboBoxType->addItem(QStringLiteral("HTTP"));
        comboBoxType->addItem(QStringLiteral("SOCKS5"));
        comboBoxType->setToolTip(QString());
        comboBoxType->setStatusTip(QString());
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setGeometry(15, 205, 376, 32);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        labelPassword_2 = label(dialog, "labelPassword_2", QRect(15, 10, 108, 17), Qt::AlignLeft | Qt::AlignVCenter);
        labelPassword_3 = label(dialog, "labelPassword_3", QRect(340, 10, 46, 17), Qt::AlignLeft | Qt::AlignVCenter);

        // The source texts are German. QCoreApplication::translate looks them up in the installed
        // translators under the ProxyDialog context.
        dialog->setWindowTitle(QCoreApplication::translate("ProxyDialog", "Proxy-Server Konfiguration"));
        checkBoxNeedLogin->setText(QCoreApplication::translate("ProxyDialog", "Kennwort für Proxy-Server erforderlich"));
        labelDot->setText(QStringLiteral(":"));
        labelUser->setText(QCoreApplication::translate("ProxyDialog", "Benutzername:"));
        labelPassword->setText(QCoreApplication::translate("ProxyDialog", "Kennwort:"));
        labelType->setText(QCoreApplication::translate("ProxyDialog", "Typ:"));
        labelPassword_2->setText(QCoreApplication::translate("ProxyDialog", "Adresse:"));
        labelPassword_3->setText(QCoreApplication::translate("ProxyDialog", "Port:"));
    }

private:
    static QLabel* label(QWidget* parent, const char* name, const QRect& geometry, Qt::Alignment alignment)
    {
        auto* widget = new QLabel(parent);
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(geometry);
        // An empty alignment leaves the label's own default in place, as for the backdrop.
        if (alignment)
            widget->setAlignment(alignment);
        return widget;
    }

    static QLineEdit* lineEdit(QWidget* parent, const char* name, const QRect& geometry)
    {
        auto* widget = new QLineEdit(parent);
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(geometry);
        return widget;
    }
};

ProxyDialog::ProxyDialog(QWidget* parent, QSettings* settings_)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_ProxyDialog)
    , settings(settings_)
{
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    ui->setupUi(this);
    // The 12-point font is set on the dialog and again on the check box, because setupUi gave the
    // check box an explicit font of its own, and an explicitly set font does not follow its
    // parent.
    QFont dialogFont = font();
    dialogFont.setPointSize(12);
    setFont(dialogFont);
    ui->checkBoxNeedLogin->setFont(dialogFont);

    setWindowIcon(QIcon(QPixmap(QvFrameworkPaths::firstExisting({QStringLiteral("/about.png"), QStringLiteral("/pics_oem/about.png")}))));
    ui->back->setPixmap(QPixmap(QvFrameworkPaths::resourcesPath() + QStringLiteral("/libQvFramework/background.png")));

    ui->lineEditHost->setText(settings->value(QStringLiteral("phost")).toString());
    // The validator accepts only integers from 1 to 65535 as acceptable input.
    ui->lineEditPort->setValidator(new QIntValidator(1, 65535, this));
    ui->lineEditPort->setText(settings->value(QStringLiteral("pport")).toString());
    // Only the stored text SOCKS5 picks the second entry; any other or missing value picks HTTP.
    // pOK stores the combo's current text, so both texts round-trip.
    ui->comboBoxType->setCurrentIndex(
        settings->value(QStringLiteral("ptype")).toString() == QLatin1String("SOCKS5") ? 1 : 0);
    ui->checkBoxNeedLogin->setChecked(settings->value(QStringLiteral("plogin")).toBool());
    // Called directly because the slot is connected to clicked, which a programmatic setChecked
    // does not emit. Without this call the user and password fields would not match the stored
    // login flag when the dialog opens.
    pNeedLogin();
    ui->lineEditUser->setText(settings->value(QStringLiteral("puser")).toString());
    ui->lineEditPassword->setText(QvProxyPassword::read(*settings));

    connect(ui->checkBoxNeedLogin, &QCheckBox::clicked, this, &ProxyDialog::pNeedLogin);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ProxyDialog::pOK);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ProxyDialog::pCancel);
}

ProxyDialog::~ProxyDialog()
{
    delete ui;
}

// Enables or disables the user and password labels and fields together with the check box. Their
// texts stay as they are, so unchecking keeps what was typed.
void ProxyDialog::pNeedLogin()
{
    const bool login = ui->checkBoxNeedLogin->isChecked();
    ui->labelUser->setEnabled(login);
    ui->labelPassword->setEnabled(login);
    ui->lineEditUser->setEnabled(login);
    ui->lineEditPassword->setEnabled(login);
}

void ProxyDialog::pOK()
{
    // An empty host or port only turns the proxy off. The stored host, port, type and login stay
    // as they were, so the next opening shows them again.
    if (ui->lineEditHost->text().isEmpty() || ui->lineEditPort->text().isEmpty()) {
        settings->setValue(QStringLiteral("puseproxy"), false);
    } else {
        settings->setValue(QStringLiteral("puseproxy"), true);
        settings->setValue(QStringLiteral("phost"), ui->lineEditHost->text());
        settings->setValue(QStringLiteral("pport"), ui->lineEditPort->text());
        settings->setValue(QStringLiteral("ptype"), ui->comboBoxType->currentText());
        // With the login unchecked, only plogin is written as false; puser and the kept password
        // are left in the store.
        if (ui->checkBoxNeedLogin->isChecked()) {
            settings->setValue(QStringLiteral("plogin"), true);
            settings->setValue(QStringLiteral("puser"), ui->lineEditUser->text());
            QvProxyPassword::keep(*settings, ui->lineEditPassword->text());
        } else {
            settings->setValue(QStringLiteral("plogin"), false);
        }
    }
    // sync writes the changes out at once, so they reach storage before the dialog closes.
    settings->sync();
    accept();
}

void ProxyDialog::pCancel()
{
    // Cancel does more than drop the edits: it writes puseproxy as false, so closing the dialog
    // this way turns the proxy off.
    settings->setValue(QStringLiteral("puseproxy"), false);
    settings->sync();
    reject();
}

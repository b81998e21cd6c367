#include "QvFramework/libQvFramework/ProxyDialog.h"
#include "QvFramework/libQvFramework/QvProxyPassword.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestQvFrameworkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void proxyOpensFromStore_data();
    void proxyOpensFromStore();
    void proxyOk_data();
    void proxyOk();
    void proxyCancelAndClose();
    void proxyPortField();

private:
    template <typename T>
    static T* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }

    QTemporaryDir resources;
    std::unique_ptr<QSettings> shared;
};

void TestQvFrameworkDialogs::initTestCase()
{
    QFile style(resources.path() + QStringLiteral("/style.xml"));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("<s><vendor>V</vendor><product>P</product><prefdomain>dialogs</prefdomain></s>");
    style.close();
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    shared.reset(new QSettings(QSettings::UserScope, QStringLiteral("V.dialogs"), QStringLiteral("QvFramework")));
}

void TestQvFrameworkDialogs::init()
{
    shared->clear();
    QvProxyPassword::forget();
}

void TestQvFrameworkDialogs::proxyOpensFromStore_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("password");

    const QByteArray scrambledPw = QByteArray::fromHex("210147").toBase64(); // "pwd" XOR "Qv#"
    QTest::newRow("SOCKS5 with login")
        << QVariantMap{{"phost", "proxy.lan"}, {"pport", "3128"}, {"ptype", "SOCKS5"}, {"plogin", true},
                       {"puser", "ann"}, {"ppassword", scrambledPw}}
        << 1 << true << "pwd";
    QTest::newRow("lower-case socks5 shows HTTP")
        << QVariantMap{{"phost", "proxy.lan"}, {"pport", "3128"}, {"ptype", "socks5"}, {"plogin", false}} << 0
        << false << "";
    QTest::newRow("nothing stored") << QVariantMap() << 0 << false << "";
}

void TestQvFrameworkDialogs::proxyOpensFromStore()
{
    QFETCH(QVariantMap, stored);
    QFETCH(int, typeIndex);
    QFETCH(bool, login);
    QFETCH(QString, password);

    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        shared->setValue(it.key(), it.value());

    ProxyDialog dialog(nullptr, shared.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("ProxyDialog"));
    QCOMPARE(dialog.size(), QSize(400, 240));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditHost")->text(), stored.value("phost").toString());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditPort")->text(), stored.value("pport").toString());
    QCOMPARE(child<QComboBox>(&dialog, "comboBoxType")->currentIndex(), typeIndex);
    QCOMPARE(child<QCheckBox>(&dialog, "checkBoxNeedLogin")->isChecked(), login);
    for (const char* name : {"labelUser", "labelPassword", "lineEditUser", "lineEditPassword"})
        QCOMPARE(child<QWidget>(&dialog, name)->isEnabled(), login);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditUser")->text(), stored.value("puser").toString());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditPassword")->text(), password);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditPassword")->echoMode(), QLineEdit::Password);

    // Ticking the login box enables its fields.
    QTest::mouseClick(child<QCheckBox>(&dialog, "checkBoxNeedLogin"), Qt::LeftButton);
    QCOMPARE(child<QWidget>(&dialog, "lineEditUser")->isEnabled(), !login);
}

void TestQvFrameworkDialogs::proxyOk_data()
{
    // Field contents (host, port, type index, login, user, password), then the store afterwards.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QString>("sessionPassword");

    const QVariantMap before{{"puseproxy", true}, {"phost", "old.lan"}, {"pport", "8080"}, {"ptype", "SOCKS5"},
                             {"plogin", true},    {"puser", "old"},     {"ppassword", "b2xk"}};
    QVariantMap emptyHost = before;
    emptyHost["puseproxy"] = false;
    QTest::newRow("empty host") << QStringList{"", "3128", "0", "1", "u", "p"} << emptyHost << "";
    QTest::newRow("empty port") << QStringList{"h", "", "0", "1", "u", "p"} << emptyHost << "";

    QVariantMap noLogin = before;
    noLogin["phost"] = "proxy.lan";
    noLogin["pport"] = "3128";
    noLogin["ptype"] = "HTTP";
    noLogin["plogin"] = false;
    QTest::newRow("login cleared keeps user and password")
        << QStringList{"proxy.lan", "3128", "0", "0", "new", "new"} << noLogin << "";

    QVariantMap login = noLogin;
    login["ptype"] = "SOCKS5";
    login["plogin"] = true;
    login["puser"] = "ann";
    login.remove("ppassword");
    QTest::newRow("login: password for the session only")
        << QStringList{"proxy.lan", "3128", "1", "1", "ann", QString::fromUtf8("s\xc3\xa9same")} << login
        << QString::fromUtf8("s\xc3\xa9same");
    QVariantMap zero = login;
    zero["pport"] = "0";
    zero["ptype"] = "HTTP";
    QTest::newRow("a port of 0 is stored as typed") << QStringList{"proxy.lan", "0", "0", "1", "ann", ""} << zero << "";
}

void TestQvFrameworkDialogs::proxyOk()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, sessionPassword);

    const QVariantMap before{{"puseproxy", true}, {"phost", "old.lan"}, {"pport", "8080"}, {"ptype", "SOCKS5"},
                             {"plogin", true},    {"puser", "old"},     {"ppassword", "b2xk"}};
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        shared->setValue(it.key(), it.value());

    ProxyDialog dialog(nullptr, shared.get());
    child<QLineEdit>(&dialog, "lineEditHost")->setText(fields.at(0));
    child<QLineEdit>(&dialog, "lineEditPort")->setText(fields.at(1));
    child<QComboBox>(&dialog, "comboBoxType")->setCurrentIndex(fields.at(2).toInt());
    child<QCheckBox>(&dialog, "checkBoxNeedLogin")->setChecked(fields.at(3) == QLatin1String("1"));
    child<QLineEdit>(&dialog, "lineEditUser")->setText(fields.at(4));
    child<QLineEdit>(&dialog, "lineEditPassword")->setText(fields.at(5));
    dialog.pOK();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QSettings reread(QSettings::UserScope, QStringLiteral("V.dialogs"), QStringLiteral("QvFramework"));
    QStringList keys = reread.allKeys();
    keys.sort();
    QStringList expectedKeys = expected.keys();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(reread.value(it.key()).toString(), it.value().toString());
    if (!sessionPassword.isEmpty()) {
        QCOMPARE(QvProxyPassword::read(reread), sessionPassword);
        // The next opening shows it again.
        ProxyDialog again(nullptr, shared.get());
        QCOMPARE(child<QLineEdit>(&again, "lineEditPassword")->text(), sessionPassword);
    }
}

void TestQvFrameworkDialogs::proxyCancelAndClose()
{
    shared->setValue(QStringLiteral("puseproxy"), true);
    shared->setValue(QStringLiteral("phost"), QStringLiteral("proxy.lan"));
    {
        ProxyDialog dialog(nullptr, shared.get());
        child<QLineEdit>(&dialog, "lineEditHost")->setText(QStringLiteral("changed"));
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), true);
        dialog.close();
        QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), true);
    }
    ProxyDialog dialog(nullptr, shared.get());
    dialog.pCancel();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), false);
    QCOMPARE(shared->value(QStringLiteral("phost")).toString(), QStringLiteral("proxy.lan"));
}

void TestQvFrameworkDialogs::proxyPortField()
{
    ProxyDialog dialog(nullptr, shared.get());
    QLineEdit* port = child<QLineEdit>(&dialog, "lineEditPort");
    // Six digits are always above the range; the sixth is refused.
    QTest::keyClicks(port, QStringLiteral("123456"));
    QCOMPARE(port->text(), QStringLiteral("12345"));
    port->clear();
    QTest::keyClicks(port, QStringLiteral("8a0"));
    QCOMPARE(port->text(), QStringLiteral("80"));
}

QTEST_MAIN(TestQvFrameworkDialogs)
#include "tst_qvframework_dialogs.moc"

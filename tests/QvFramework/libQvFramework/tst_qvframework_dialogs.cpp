/*
 * Qt Test cases for the proxy and update dialogs, run against a LoopbackServer that stands in for
 * the update service. initTestCase() writes a style file into a temporary resources directory,
 * creates the shared settings store and the framework, and points QvrSOAPRequest at the server.
 * init() resets the store, the session password, the timeout and the server before each case.
 * Modal dialogs are driven through answerModal callbacks, and each data-driven case pairs a _data
 * table with one test function.
 */
#include "LoopbackServer.h"
#include "tests/support/ModalAnswer.h"

#include "QvFramework/libQvFramework/ProxyDialog.h"
#include "QvFramework/libQvFramework/QvFramework.h"
#include "QvFramework/libQvFramework/QvProxyPassword.h"
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"
#include "QvFramework/libQvFramework/UpdateDialog.h"
#include "tests/support/WorkDeadline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Wraps inner in a SOAP envelope inside an HTTP 200 reply, the shape the version request reads.
QByteArray result(const QByteArray& inner)
{
    return LoopbackServer::httpReply(
        200, "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
             "<soap:Body><GetProductDataResponse xmlns=\"urn:x\">" + inner +
                 "</GetProductDataResponse></soap:Body></soap:Envelope>");
}

// A result naming a version and a file; both are inserted as given, without escaping, so cases can
// feed markup-like text.
QByteArray latest(const QByteArray& version, const QByteArray& file)
{
    return result("<GetProductDataResult><ProVersion>" + version + "</ProVersion><ProFilename>" + file +
                  "</ProFilename></GetProductDataResult>");
}

// Takes the links the desktop would open.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // setUrlHandler routes these schemes to the open slot instead of the desktop; the destructor
    // unregisters them so later cases are unaffected.
    LinkCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~LinkCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TestQvFrameworkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { checkModalAnswers(); }
    void proxyOpensFromStore_data();
    void proxyOpensFromStore();
    void proxyOk_data();
    void proxyOk();
    void proxyCancelAndClose();
    void proxyPortField();
    void updateResults_data();
    void updateResults();
    void versionOrder_data();
    void versionOrder();
    void updateStartsWithStoredBoxes();
    void updateProgress();
    void updateProxyBox_data();
    void updateProxyBox();
    void updateLink();
    void updateDropsAnOlderReport();

private:
    template <typename T>
    static T* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }

    // Sends the update request and runs the dialog until its result shows, then closes it.
    QString runUpdate(UpdateDialog& dialog, const QString& installed);

    QTemporaryDir resources;
    std::unique_ptr<QSettings> shared;
    std::unique_ptr<QvFramework> framework;
    // A member of the fixture, so it is already listening when initTestCase() reads its port.
    LoopbackServer server;
};

void TestQvFrameworkDialogs::initTestCase()
{
    QFile style(resources.path() + QStringLiteral("/style.xml"));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("<s><vendor>V</vendor><product>P</product><prefdomain>dialogs</prefdomain></s>");
    style.close();
    // The resources variable names the temporary directory before QvFramework is constructed.
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    // The store the dialogs receive; proxyOk() rereads it under the same scope and names.
    shared.reset(new QSettings(QSettings::UserScope, QStringLiteral("V.dialogs"), QStringLiteral("QvFramework")));
    framework.reset(new QvFramework());
    QVERIFY(server.isListening());
    QvrSOAPRequest::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1/ProductData.asmx").arg(server.serverPort())));
}

void TestQvFrameworkDialogs::init()
{
    // Each case starts with an empty store, no session password, the default timeout, no recorded
    // requests and a server that stays silent.
    shared->clear();
    QvProxyPassword::forget();
    QvrSOAPRequest::setTimeoutMs(QvrSOAPRequest::defaultTimeoutMs);
    server.requests.clear();
    server.reply.clear();
}

QString TestQvFrameworkDialogs::runUpdate(UpdateDialog& dialog, const QString& installed)
{
    QString shown;
    // The dialog is answered once its result shows.
    answerModal<UpdateDialog>([&shown](UpdateDialog* modal) {
        auto* label = modal->findChild<QLabel*>(QStringLiteral("label"));
        if (label && label->isVisible()) {
            shown = label->text();
            modal->close();
        }
    });
    // runUpdate relies on setParameters returning only after the callback has closed the dialog.
    dialog.setParameters(QStringLiteral("V"), QStringLiteral("P"), installed, QStringLiteral("ID-7"), true);
    return shown;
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
    // Type names match case-sensitively: a lower-case socks5 falls back to index 0.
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
    // A stored scrambled copy left the store, on disk too, as the dialog opened, without OK;
    // the session keeps it for the next opening.
    QVERIFY(!shared->contains(QStringLiteral("ppassword")));
    QVERIFY(!QSettings(shared->fileName(), QSettings::NativeFormat).contains(QStringLiteral("ppassword")));
    {
        ProxyDialog again(nullptr, shared.get());
        QCOMPARE(child<QLineEdit>(&again, "lineEditPassword")->text(), password);
    }

    // Ticking the login box enables its fields.
    QTest::mouseClick(child<QCheckBox>(&dialog, "checkBoxNeedLogin"), Qt::LeftButton);
    // The click toggles the box, so the user field's enabled state flips from what it was.
    QCOMPARE(child<QWidget>(&dialog, "lineEditUser")->isEnabled(), !login);
}

void TestQvFrameworkDialogs::proxyOk_data()
{
    // Field contents (host, port, type index, login, user, password), then the store afterwards.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QString>("sessionPassword");

    // The store proxyOk() writes before each row; each expected map lists the full set of keys
    // after OK.
    const QVariantMap before{{"puseproxy", true}, {"phost", "old.lan"}, {"pport", "8080"}, {"ptype", "SOCKS5"},
                             {"plogin", true},    {"puser", "old"},     {"ppassword", "b2xk"}};
    // The scrambled password of an older program left the store when the dialog read it.
    QVariantMap emptyHost = before;
    emptyHost.remove("ppassword");
    emptyHost["puseproxy"] = false;
    // An empty host or port turns the proxy off but keeps every other stored field as it was.
    QTest::newRow("empty host") << QStringList{"", "3128", "0", "1", "u", "p"} << emptyHost << "";
    QTest::newRow("empty port") << QStringList{"h", "", "0", "1", "u", "p"} << emptyHost << "";

    QVariantMap noLogin = before;
    noLogin.remove("ppassword");
    noLogin["phost"] = "proxy.lan";
    noLogin["pport"] = "3128";
    noLogin["ptype"] = "HTTP";
    noLogin["plogin"] = false;
    // With login off, the typed user is not stored: puser keeps "old", and no password is kept for
    // the session.
    QTest::newRow("login cleared keeps the user")
        << QStringList{"proxy.lan", "3128", "0", "0", "new", "new"} << noLogin << "";

    QVariantMap login = noLogin;
    login["ptype"] = "SOCKS5";
    login["plogin"] = true;
    login["puser"] = "ann";
    // The password never appears among the stored keys; sessionPassword is what
    // QvProxyPassword::read returns afterwards.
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
    // pOK() is called directly, so no modal loop runs.
    dialog.pOK();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Reread through a separate QSettings under the same scope and names, so the check sees what
    // was saved.
    QSettings reread(QSettings::UserScope, QStringLiteral("V.dialogs"), QStringLiteral("QvFramework"));
    QStringList keys = reread.allKeys();
    keys.sort();
    QStringList expectedKeys = expected.keys();
    expectedKeys.sort();
    // Comparing sorted key lists makes a key left over or missing fail, not just a wrong value.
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
        // Escape rejects the modal dialog; neither that nor close() touches puseproxy.
        answerModal<ProxyDialog>([](ProxyDialog* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), true);
        dialog.close();
        QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), true);
    }
    ProxyDialog dialog(nullptr, shared.get());
    // pCancel(), unlike Escape or close(), clears puseproxy but keeps the host.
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
    // A letter is refused while the digits around it are kept.
    QTest::keyClicks(port, QStringLiteral("8a0"));
    QCOMPARE(port->text(), QStringLiteral("80"));
}

void TestQvFrameworkDialogs::updateResults_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");

    const QString upToDate = UpdateDialog::tr("%1 %2 is up-to-date.").arg("V", "P");
    // %1 to %6 take the vendor, product, installed version, file, latest version and download
    // host, in argument order.
    const auto newer = [](const QString& installed, const QString& latest, const QString& file) {
        return UpdateDialog::tr("A newer version of %1 %2<br>is available:<br>Installed version: %3<br>"
                                "<b>Latest version: %5<br><a href=\"%6/files/%4\">Download version %5 now&hellip;</a>")
            .arg("V", "P", installed, file, latest, UpdateDialog::downloadHost());
    };
    QTest::newRow("same version") << "2.1.0" << latest("2.1.0", "t.tgz") << upToDate;
    QTest::newRow("newer") << "2.1.0" << latest("2.1.1", "Tarvik-2.1.1.tgz")
                           << newer("2.1.0", "2.1.1", "Tarvik-2.1.1.tgz");
    QTest::newRow("a part of two digits is later") << "2.1.0" << latest("10.0.0", "t")
                                                   << newer("2.1.0", "10.0.0", "t");
    QTest::newRow("an earlier release is not offered") << "10.0" << latest("9.0", "t") << upToDate;
    // A reply that names no release cannot say that this one is current.
    QTest::newRow("no version in the reply") << "2.1.0" << result("<GetProductDataResult/>")
                                             << UpdateDialog::tr("rErrParse");
    QTest::newRow("a version without a number") << "2.1.0" << latest("latest", "t") << UpdateDialog::tr("rErrParse");
    // The version shows as the reply had it, while the file name is percent-encoded in the link:
    // quote, space and slash become %22, %20 and %2F.
    QTest::newRow("file name and version stay what they are")
        << "1" << latest("2&lt;b&gt;", "a\"b c/../x.tgz") << newer("1", "2&lt;b&gt;", "a%22b%20c%2F..%2Fx.tgz");
    QTest::newRow("no result") << "1" << result("<Nothing/>") << UpdateDialog::tr("rErrParse");
    QTest::newRow("HTTP error") << "1" << LoopbackServer::httpReply(500, "fault")
                                << UpdateDialog::tr("The update service could not be reached: %1.")
                                       .arg("the server answered with HTTP status 500");
    // An empty reply leaves the server silent, so the request ends in a timeout.
    QTest::newRow("no answer") << "1" << QByteArray() << UpdateDialog::tr("rTimeout");
}

void TestQvFrameworkDialogs::updateResults()
{
    QFETCH(QString, installed);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);

    server.reply = reply;
    // Long enough for the request to reach the loopback server under any load (scaled for the
    // build), short enough to keep the test quick.
    if (reply.isEmpty())
        QvrSOAPRequest::setTimeoutMs(workdeadline::ms(5000));
    UpdateDialog dialog(nullptr, framework.get());
    QCOMPARE(runUpdate(dialog, installed), expected);
    // Exactly one request per run, carrying the default client key and the product id runUpdate
    // passes.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.at(0).contains("<key>" + UpdateDialog::defaultClientKey().toLatin1() + "</key>"));
    QVERIFY(server.requests.at(0).contains("<proId>ID-7</proId>"));
    // The progress widgets are hidden once a result shows.
    QVERIFY(dialog.findChild<QProgressBar*>()->isHidden());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("progressLabel"))->isHidden());
}

void TestQvFrameworkDialogs::versionOrder_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");
    // Parts compare as numbers, a missing part counts as zero, blanks and text after the numbers
    // are ignored, and a side without a number is never newer.
    QTest::newRow("same") << "2.1.0" << "2.1.0" << false;
    QTest::newRow("a later patch") << "2.1.0" << "2.1.1" << true;
    QTest::newRow("an earlier patch") << "2.1.1" << "2.1.0" << false;
    QTest::newRow("a part of two digits") << "2.1.0" << "10.0.0" << true;
    QTest::newRow("a part of two digits, installed") << "10.0.0" << "2.1.0" << false;
    QTest::newRow("a minor part of two digits") << "2.9" << "2.10" << true;
    QTest::newRow("9 against 10, one part") << "9" << "10" << true;
    QTest::newRow("a part more") << "2.1" << "2.1.1" << true;
    QTest::newRow("trailing zeros are one release") << "2.1" << "2.1.0" << false;
    QTest::newRow("trailing zeros, the other way") << "2.1.0.0" << "2.1" << false;
    QTest::newRow("leading zeros") << "2.01" << "2.1" << false;
    QTest::newRow("text after the numbers does not count") << "2.1.0" << "2.1.0-beta" << false;
    QTest::newRow("a later release with a build") << "2.1.0" << "2.2.0b7" << true;
    QTest::newRow("blanks around") << " 2.1.0" << "2.1.1 " << true;
    QTest::newRow("no number offered") << "2.1.0" << "latest" << false;
    QTest::newRow("nothing offered") << "2.1.0" << "" << false;
    QTest::newRow("no number installed") << "dev" << "2.1.0" << false;
}

void TestQvFrameworkDialogs::versionOrder()
{
    QFETCH(QString, installed);
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    QCOMPARE(UpdateDialog::isNewer(installed, latest), newer);
}

void TestQvFrameworkDialogs::updateStartsWithStoredBoxes()
{
    for (const bool on : {false, true}) {
        // Only "1" turns automatic checks on: the "yes" stored in the first pass leaves the box
        // clear.
        framework->QvSetPrefsValue(QStringLiteral("checkUpdate"), on ? QStringLiteral("1") : QStringLiteral("yes"), false);
        shared->setValue(QStringLiteral("puseproxy"), on);
        // Synced so the stored proxy flag is written out before the dialog is made.
        shared->sync();
        UpdateDialog dialog(nullptr, framework.get());
        QCOMPARE(dialog.objectName(), QStringLiteral("UpdateDialog"));
        QCOMPARE(dialog.size(), QSize(400, 200));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("label"))->isHidden());
        auto* autoCheck = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"));
        QCOMPARE(autoCheck->isChecked(), on);
        QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("checkBox_2"))->isChecked(), on);

        // The automatic-check box writes its state at once.
        QTest::mouseClick(autoCheck, Qt::LeftButton);
        QCOMPARE(framework->QvGetPrefsValue(QStringLiteral("checkUpdate"), false),
                 on ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The service's key is a setting whose default is the built-in key.
    UpdateDialog dialog(nullptr, framework.get());
    QCOMPARE(dialog.clientKey(), UpdateDialog::defaultClientKey());
    framework->QvSetPrefsValue(QStringLiteral("updateClientKey"), QStringLiteral("other"), false);
    QCOMPARE(dialog.clientKey(), QStringLiteral("other"));
    framework->QvSetPrefsValue(QStringLiteral("updateClientKey"), QString(), false);
}

void TestQvFrameworkDialogs::updateProgress()
{
    UpdateDialog dialog(nullptr, framework.get());
    auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QCOMPARE(bar->value(), 0);
    QList<int> values;
    // Twenty-two ticks: twenty steps of 5 reach 100, then the bar wraps to 0 and counts on to 5.
    for (int i = 0; i < 22; ++i) {
        dialog.processTimer();
        values << bar->value();
    }
    QList<int> expected;
    for (int v = 5; v <= 100; v += 5)
        expected << v;
    expected << 0 << 5;
    QCOMPARE(values, expected);
}

void TestQvFrameworkDialogs::updateProxyBox_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<QString>("proxyAction");
    QTest::addColumn<bool>("boxAfter");
    QTest::addColumn<int>("proxyDialogs");

    // Ticking the box opens the proxy dialog; the box stays on only when that dialog is accepted
    // with both a host and a port.
    QTest::newRow("tick, cancel the proxy dialog") << false << "cancel" << false << 1;
    QTest::newRow("tick, OK without a port") << false << "ok-empty" << false << 1;
    QTest::newRow("tick, OK with host and port") << false << "ok" << true << 1;
    // Clearing a ticked box opens no dialog.
    QTest::newRow("clear: no proxy dialog") << true << "" << false << 0;
}

void TestQvFrameworkDialogs::updateProxyBox()
{
    QFETCH(bool, storedBefore);
    QFETCH(QString, proxyAction);
    QFETCH(bool, boxAfter);
    QFETCH(int, proxyDialogs);

    shared->setValue(QStringLiteral("puseproxy"), storedBefore);
    shared->sync();
    // A reply is ready so the request repeated after the box changes can be answered.
    server.reply = latest("1.0", "f");
    UpdateDialog dialog(nullptr, framework.get());
    auto* proxyBox = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox_2"));
    QCOMPARE(proxyBox->isChecked(), storedBefore);

    int seen = 0;
    // The callback is armed only when a proxy dialog is expected.
    if (proxyDialogs > 0)
        answerModal<ProxyDialog>([&seen, proxyAction](ProxyDialog* proxy) {
            ++seen;
            if (proxyAction == QLatin1String("cancel")) {
                proxy->pCancel();
                return;
            }
            proxy->findChild<QLineEdit*>(QStringLiteral("lineEditHost"))
                ->setText(QStringLiteral("127.0.0.1"));
            proxy->findChild<QLineEdit*>(QStringLiteral("lineEditPort"))
                ->setText(proxyAction == QLatin1String("ok") ? QStringLiteral("1") : QString());
            // Port 1 for the ok row, nothing for ok-empty.
            proxy->pOK();
        });
    QTest::mouseClick(proxyBox, Qt::LeftButton);
    QCOMPARE(seen, proxyDialogs);
    QCOMPARE(proxyBox->isChecked(), boxAfter);
    QCOMPARE(shared->value(QStringLiteral("puseproxy")).toBool(), boxAfter);

    // The question is asked again, through the proxy as it now stands.
    if (!boxAfter) {
        TARVIK_TRY_COMPARE(server.requests.size(), 1);
        TARVIK_TRY_VERIFY(!dialog.findChild<QLabel*>(QStringLiteral("label"))->isHidden(),
                          "the label stays hidden");
    } else {
        // Port 1 on the loopback address refuses: the error shows, with the network's reason.
        TARVIK_TRY_COMPARE(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
                           UpdateDialog::tr("The update service could not be reached: %1.")
                               .arg("the proxy 127.0.0.1:1 refused the connection"));
        // Through the refusing proxy, nothing reaches the server.
        QCOMPARE(server.requests.size(), 0);
    }
}

void TestQvFrameworkDialogs::updateLink()
{
    // Set up before the dialog, so the link it opens is caught instead of reaching a browser.
    LinkCatcher catcher;
    server.reply = latest("3.0", "Tarvik 3.0.tgz");
    UpdateDialog dialog(nullptr, framework.get());
    // The callback follows the first href in the label by emitting linkActivated; a label with no
    // link just closes the dialog so the case cannot hang.
    answerModal<UpdateDialog>([](UpdateDialog* modal) {
        auto* label = modal->findChild<QLabel*>(QStringLiteral("label"));
        if (!label || !label->isVisible())
            return;
        const QRegularExpressionMatch href = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text());
        if (href.hasMatch())
            emit label->linkActivated(href.captured(1));
        else
            modal->close();
    });
    dialog.setParameters(QStringLiteral("V"), QStringLiteral("P"), QStringLiteral("2.0"), QStringLiteral("ID"), true);
    // Following the link also closes the dialog.
    QVERIFY(!dialog.isVisible());
    // The space in the file name is percent-encoded in the URL, while path() returns it decoded.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(UpdateDialog::downloadHost() + QStringLiteral("/files/Tarvik%203.0.tgz"))});
    QCOMPARE(catcher.opened.at(0).path(), QStringLiteral("/files/Tarvik 3.0.tgz"));
}

void TestQvFrameworkDialogs::updateDropsAnOlderReport()
{
    server.reply = latest("1.0", "f");
    UpdateDialog dialog(nullptr, framework.get());
    // With the last argument false no request is sent, so the dialog has none in flight.
    dialog.setParameters(QStringLiteral("V"), QStringLiteral("P"), QStringLiteral("1.0"), QStringLiteral("ID"), false);
    QVERIFY(server.requests.isEmpty());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
    // A report that comes from a request other than the last one changes nothing.
    QvrSOAPRequest stale;
    connect(&stale, &QvrSOAPRequest::finishedVersionRequest, &dialog, &UpdateDialog::updateLabel);
    emit stale.finishedVersionRequest(QvrSOAPRequest::TimedOut);
    QVERIFY(label->isHidden());
    // Called directly, rather than from another request's signal, the report is shown.
    dialog.updateLabel(QvrSOAPRequest::NoResult);
    QCOMPARE(label->text(), UpdateDialog::tr("rErrParse"));
}

QTEST_MAIN(TestQvFrameworkDialogs)
#include "tst_qvframework_dialogs.moc"

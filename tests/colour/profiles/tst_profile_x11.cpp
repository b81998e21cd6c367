/*
 * Checks that the Linux platform reads a display's profile from a root-window property on a
 * running X server. setProperty writes the bytes to the root window through xcb, or deletes the
 * property when given a null array. displayProfilePath is then asked for that display's file.
 * Display 0 uses _ICC_PROFILE and display n uses _ICC_PROFILE_n. A found profile comes back as a
 * file under the cache folder that holds exactly the property's bytes. initTestCase must connect
 * before any row runs, and each row deletes its property at the end, so a later row never sees an
 * earlier row's bytes.
 */
#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/platform/Qv_ColorPlatform_Linux.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Runs under a virtual X server: a display's profile is read from the root-window property.
class TestProfileX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rootWindowProperty_data();
    void rootWindowProperty();

private:
    void setProperty(const QByteArray& name, const QByteArray& bytes);
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
};

void TestProfileX11::initTestCase()
{
    // Without DISPLAY the whole case is skipped, which also leaves m_conn null so cleanupTestCase
    // disconnects nothing.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server");
    int screen = 0;
    m_conn = xcb_connect(nullptr, &screen);
    QVERIFY(m_conn && !xcb_connection_has_error(m_conn));
    // The property goes on the root of the first screen in the server's setup.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
}

void TestProfileX11::cleanupTestCase()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

void TestProfileX11::setProperty(const QByteArray& name, const QByteArray& bytes)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    // Only a null array deletes; the "no property" row passes QByteArray(), which is null, whereas
    // an empty non-null array would set an empty property instead.
    if (bytes.isNull())
        xcb_delete_property(m_conn, m_root, atom->atom);
    else
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_root, atom->atom, XCB_ATOM_CARDINAL, 8,
                            uint32_t(bytes.size()), bytes.constData());
    std::free(atom);
    xcb_flush(m_conn);
    // Waiting for this reply makes sure the server has applied the change before
    // displayProfilePath reads the property over its own connection.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); // round trip
}

void TestProfileX11::rootWindowProperty_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");
    const QByteArray profile = fixtures::rgb(2.1, "X display");
    QTest::newRow("display 0") << 0 << QByteArray("_ICC_PROFILE") << profile << true;
    QTest::newRow("display 1") << 1 << QByteArray("_ICC_PROFILE_1") << profile << true;
    QTest::newRow("not a profile") << 0 << QByteArray("_ICC_PROFILE") << QByteArray("garbage bytes") << false;
    // The first 200 bytes of a valid profile must be refused, as must bytes that are not a profile
    // at all.
    QTest::newRow("truncated profile") << 0 << QByteArray("_ICC_PROFILE") << profile.left(200) << false;
    QTest::newRow("no property") << 2 << QByteArray("_ICC_PROFILE_2") << QByteArray() << false;
}

void TestProfileX11::rootWindowProperty()
{
    QFETCH(int, display);
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);
    setProperty(property, bytes);
    const QString path = Qv_ColorPlatform_Linux().displayProfilePath(std::uint32_t(display));
    QCOMPARE(!path.isEmpty(), found);
    if (found) {
        QCOMPARE(fixtures::readFile(path), bytes);
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(p);
        QCOMPARE(p->description(), QStringLiteral("X display"));
    }
    // Deleting the property leaves the server as this row found it for the next row.
    setProperty(property, QByteArray());
}

QTEST_GUILESS_MAIN(TestProfileX11)
#include "tst_profile_x11.moc"

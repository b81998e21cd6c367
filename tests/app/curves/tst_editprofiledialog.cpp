#include "tests/app/FreshHome.h"
#include "tests/colour/profiles/dcp/DcpTestFile.h"
#include "tests/support/ModalAnswer.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/curves/Qv_Tarvik_CurveFile.h"
#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "app/curves/SplineDisplayerWidget.h"
#include "app/curves/aaCubicSpline.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/support/WorkDeadline.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <lcms2.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

using aaAaa::aaPoint;
using aaAaa::aaSpline;

Q_DECLARE_METATYPE(std::vector<aaPoint>)

namespace {

// A "folder" that is a regular file: nothing can be created in it, whoever runs the test (the
// tests may run as root, to whom permission bits are no obstacle).
QString unwritableFolder()
{
    const QString path = freshHome.path() + QStringLiteral("/plain-file");
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("not a folder\n");
    return path;
}

QString notAFolder()
{
    return QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

// A small camera profile with the tone curve given as x0, y0, x1, y1, ...
QByteArray dcpBytes(const QVector<float>& curve, bool big = false, const char* magic = nullptr)
{
    DcpTestFile f(big, magic);
    f.text(50708, "Quorvel Q7");
    const double matrix[3][3] = {{0.8498, -0.2633, -0.0295}, {-0.5423, 1.2869, 0.2860}, {-0.0777, 0.1077, 0.8124}};
    f.matrix(50721, matrix);
    f.shortValue(50778, 21);
    f.text(50936, "Q7 Fixture");
    if (!curve.isEmpty())
        f.floats(50940, curve);
    return f.bytes();
}

// An sRGB ICC profile written by Little CMS.
QByteArray iccBytes()
{
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray out(int(size), '\0');
    cmsSaveProfileToMem(p, out.data(), &size);
    cmsCloseProfile(p);
    return out;
}

const QVector<float> sCurve{0.0f, 0.0f, 0.1f, 0.07f, 0.25f, 0.22f, 0.5f, 0.55f, 0.8f, 0.85f, 1.0f, 1.0f};

// The tone curve as it now stands in the bytes.
QVector<float> toneCurve(QByteArray bytes)
{
    int pairs = 0;
    void* data = nullptr;
    if (!Qv_ColorProfileIF::dataDCPCurve(bytes, nullptr, &pairs, nullptr, nullptr, &data, nullptr, nullptr))
        return {};
    const bool big = bytes.startsWith("MM");
    QVector<float> out;
    for (int i = 0; i < 2 * pairs; ++i) {
        quint32 raw = 0;
        std::memcpy(&raw, static_cast<const char*>(data) + 4 * i, 4);
        raw = big ? qFromBigEndian(raw) : qFromLittleEndian(raw);
        float v = 0.0f;
        std::memcpy(&v, &raw, 4);
        out << v;
    }
    return out;
}

QString curvesDir()
{
    return Qv_Tarvik_ApplicationPaths::curvesDirPath();
}

void writeCurveFile(const QString& name, const QByteArray& text)
{
    QDir().mkpath(curvesDir());
    QFile f(curvesDir() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray curveText(const std::vector<aaPoint>& points)
{
    aaSpline s;
    s.name = "RGB";
    s.maxX = 255.0f;
    s.maxY = 255.0f;
    s.points = points;
    return Qv_Tarvik_CurveFile::format({s});
}

// Refills the curve-file menu the way a cancelled Save does.
void refillMenu(Qv_Tarvik_EditProfileDialog& dialog)
{
    answerFileDialog(QString());
    dialog.findChild<QPushButton*>(QStringLiteral("ged_saveCurve_PBN"))->click();
}

// Chooses a file of the curve-file menu and presses Load.
void loadCurve(Qv_Tarvik_EditProfileDialog& dialog, const QString& name)
{
    auto* menu = dialog.findChild<QComboBox*>(QStringLiteral("ged_menuCurve_PBN"));
    QVERIFY(menu);
    refillMenu(dialog);
    const int index = menu->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    menu->setCurrentIndex(index);
    dialog.findChild<QPushButton*>(QStringLiteral("ged_loadCurve_PBN"))->click();
}

// The tone curve the picture must have when the editor holds `points`: the unedited curve's y
// times the spline's gain S(255 x) / (255 x), or plus its lift S(0) / 255 at black, within 0..1.
QVector<float> applied(const QVector<float>& curve, const std::vector<aaPoint>& points)
{
    aaSpline s;
    s.name = "RGB";
    s.clamp = true;
    s.maxX = 255.0f;
    s.maxY = 255.0f;
    s.points = points;
    aaAaa::aaCubicSpline spline(s);
    QVector<float> out = curve;
    for (int i = 0; i + 1 < curve.size(); i += 2) {
        const double x = curve[i];
        double at = 255.0 * x;
        double value = 0.0;
        if (!spline.getValue(at, value, true))
            return {};
        const double y = x == 0.0 ? curve[i + 1] + value / 255.0 : curve[i + 1] * value / (255.0 * x);
        out[i + 1] = float(std::min(1.0, std::max(0.0, y)));
    }
    return out;
}

// Saves the profile through the dialog's own accept and compares the tone curve in the file
// written with the one the picture was drawn from.
void compareSavedCurve(Qv_Tarvik_EditProfileDialog& dialog, const QVector<float>& picture)
{
    QTemporaryDir folder;
    answerFileDialog(folder.filePath(QStringLiteral("saved.dcp")));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QFile saved(folder.filePath(QStringLiteral("saved.dcp")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(toneCurve(saved.readAll()), picture);
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class ChangeCounter : public QObject
{
    Q_OBJECT

public slots:
    void changed() { ++count; }

public:
    int count = 0;
};

} // namespace

class TestEditProfileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // The editor.
    void construction_data();
    void construction();
    void freshEditorChangesNothing();
    void rewrite_data();
    void rewrite();
    void resetRestoresCurve();
    void editedCurveIsOneCurve_data();
    void editedCurveIsOneCurve();
    void curveWithoutValueIsSaid();
    void readout();
    void readoutsAfterRightClick_data();
    void readoutsAfterRightClick();
    void readoutsHoldTheirNumber_data();
    void readoutsHoldTheirNumber();
    void returnCancels();
    void saveProfile_data();
    void saveProfile();
    void saveProfileAsksBeforeReplacing_data();
    void saveProfileAsksBeforeReplacing();
    void saveFailureKeepsEditing();
    void entryPoint();

    // Curve files.
    void format_data();
    void format();
    void parse_data();
    void parse();
    void curveFileTakenOrRefused_data();
    void curveFileTakenOrRefused();
    void saveLoadDelete();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void curveSaveFailureSaysWhy();
    void curveSaveAsksBeforeReplacing_data();
    void curveSaveAsksBeforeReplacing();
    void loadProblems_data();
    void loadProblems();
};

void TestEditProfileDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    QVERIFY(!curvesDir().isEmpty());
    QVERIFY(curvesDir().startsWith(freshHome.path()));
    QVERIFY(QDir().mkpath(Qv_Tarvik_ApplicationPaths::dataDirPath()));
}

void TestEditProfileDialog::cleanup()
{
    checkModalAnswers();
    QDir(curvesDir()).removeRecursively();
}

void TestEditProfileDialog::construction_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("initialized");
    QTest::newRow("camera profile") << dcpBytes(sCurve) << true;
    QTest::newRow("big-endian camera profile") << dcpBytes(sCurve, true) << true;
    QTest::newRow("camera profile without tone curve") << dcpBytes({}) << false;
    QTest::newRow("ICC profile") << iccBytes() << false;
    QTest::newRow("no profile") << QByteArray("not a profile at all") << true;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestEditProfileDialog::construction()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, initialized);
    QByteArray profile = bytes;
    Qv_Tarvik_EditProfileDialog dialog(QStringLiteral("/somewhere/p.dcp"), profile);
    QCOMPARE(dialog._initialized, initialized);
    QCOMPARE(profile, bytes);
    QCOMPARE(dialog.profilePath(), QStringLiteral("/somewhere/p.dcp"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Profile Curve Editor"));
    auto* items = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_item"));
    QVERIFY(items);
    QCOMPARE(items->count(), initialized ? 1 : 0);
    if (initialized)
        QCOMPARE(items->itemText(0), QStringLiteral("RGB"));
}

void TestEditProfileDialog::freshEditorChangesNothing()
{
    QByteArray profile = dcpBytes(sCurve);
    const QByteArray before = profile;
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    QVERIFY(dialog._initialized);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(profile, before);
}

void TestEditProfileDialog::rewrite_data()
{
    QTest::addColumn<QVector<float>>("curve");
    QTest::addColumn<bool>("big");
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<QVector<float>>("expectedY");
    // With the reset spline the curve comes out as it was, in both byte orders.
    const std::vector<aaPoint> reset{{0, 0}, {128, 128}, {255, 255}};
    QTest::newRow("reset") << sCurve << false << reset
                           << QVector<float>{0.0f, 0.07f, 0.22f, 0.55f, 0.85f, 1.0f};
    QTest::newRow("reset, big-endian")
        << sCurve << true << reset << QVector<float>{0.0f, 0.07f, 0.22f, 0.55f, 0.85f, 1.0f};
    // A straight spline of gain 1.2 raises every y by a fifth, limited to 1 (the line goes on
    // past its last point and is limited to the box).
    const std::vector<aaPoint> gain{{0, 0}, {212.5f, 255}};
    QTest::newRow("gain, big-endian")
        << sCurve << true << gain << QVector<float>{0.0f, 0.084f, 0.264f, 0.66f, 1.0f, 1.0f};
    // A lifted black: (0, 0) comes out as S(0) / 255.
    const std::vector<aaPoint> lift{{0, 51}, {204, 255}};
    QTest::newRow("lifted black") << QVector<float>{0.0f, 0.0f, 1.0f, 1.0f} << false << lift
                                  << QVector<float>{0.2f, 1.0f};
    // A curve that does not start at black keeps its start under the reset spline, and a zero
    // y stays zero: the spline's gain multiplies it.
    QTest::newRow("raised start, zero toe") << QVector<float>{0.0f, 0.1f, 0.2f, 0.0f, 1.0f, 1.0f} << false << reset
                                            << QVector<float>{0.1f, 0.0f, 1.0f};
}

void TestEditProfileDialog::rewrite()
{
    QFETCH(QVector<float>, curve);
    QFETCH(bool, big);
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(QVector<float>, expectedY);
    QByteArray profile = dcpBytes(curve, big);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    QVERIFY(dialog._initialized);
    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    writeCurveFile(QStringLiteral("shape.curv"), curveText(points));
    QVector<float> seen;
    connect(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged, this, [&] { seen = toneCurve(profile); });
    loadCurve(dialog, QStringLiteral("shape.curv"));
    QCOMPARE(changed.count(), 1);
    // The bytes were rewritten before the signal went out.
    const QVector<float> now = toneCurve(profile);
    QCOMPARE(seen, now);
    QCOMPARE(now.size(), curve.size());
    for (int i = 0; i < expectedY.size(); ++i) {
        QCOMPARE(now[2 * i], curve[2 * i]);
        QVERIFY2(std::fabs(now[2 * i + 1] - expectedY[i]) < 1e-5f,
                 qPrintable(QStringLiteral("pair %1: %2").arg(i).arg(double(now[2 * i + 1]))));
    }
    // Nothing but the curve's values changed.
    QByteArray original = dcpBytes(curve, big);
    QCOMPARE(profile.size(), original.size());
    int differing = 0;
    for (int i = 0; i < profile.size(); ++i)
        differing += profile[i] != original[i] ? 1 : 0;
    QVERIFY(differing <= 4 * curve.size() / 2);
}

void TestEditProfileDialog::resetRestoresCurve()
{
    QByteArray profile = dcpBytes(sCurve);
    const QByteArray before = profile;
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    writeCurveFile(QStringLiteral("bend.curv"), curveText({{0, 0}, {100, 160}, {255, 255}}));
    loadCurve(dialog, QStringLiteral("bend.curv"));
    QVERIFY(profile != before);
    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    dialog.findChild<QPushButton*>(QStringLiteral("ged_reset_PBN"))->click();
    QCOMPARE(changed.count(), 1);
    const QVector<float> now = toneCurve(profile);
    const QVector<float> was = toneCurve(before);
    for (int i = 0; i < now.size(); ++i)
        QVERIFY(std::fabs(now[i] - was[i]) < 1e-6f);

    // A curve that has no value (two knots on one x) is refused: the reset curve stays.
    writeCurveFile(QStringLiteral("broken.curv"), curveText({{0, 0}, {0, 10}}));
    QString text;
    answerMessageBox(QMessageBox::Ok, &text);
    loadCurve(dialog, QStringLiteral("broken.curv"));
    TARVIK_TRY_COMPARE(
        text, QStringLiteral("Could not load curve file 'broken.curv': curve RGB has two points at x 0"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(toneCurve(profile), now);
}

void TestEditProfileDialog::editedCurveIsOneCurve_data()
{
    // Positions are pixels of the 400 x 400 drawing area: column c lies at x 122 + (c - 200)
    // 137 / 200, row r at y 122 - (r - 200) 137 / 200 (column and row 300: 190.5 and 53.5).
    QTest::addColumn<std::vector<aaPoint>>("start"); // loaded from a curve file
    QTest::addColumn<QString>("gesture");            // "right", "drag" or "" (none)
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<std::vector<aaPoint>>("points"); // the editor's afterwards
    QTest::addColumn<QString>("note");                // shown below the drawing area
    const std::vector<aaPoint> bent{{0, 0}, {190.5f, 53.5f}, {255, 255}};
    QTest::newRow("right click on a point's x")
        << bent << "right" << QPoint(300, 100) << QPoint(300, 100) << bent
        << "No point was added at x 190.5: the point at x 190.5 lies closer than 1 in x. "
           "Drag that point to change the curve there.";
    QTest::newRow("right click beside a point's x")
        << bent << "right" << QPoint(301, 100) << QPoint(301, 100) << bent
        << "No point was added at x 191.185: the point at x 190.5 lies closer than 1 in x. "
           "Drag that point to change the curve there.";
    QTest::newRow("right click away from the points")
        << bent << "right" << QPoint(200, 100) << QPoint(200, 100)
        << std::vector<aaPoint>{{0, 0}, {122, 190.5f}, {190.5f, 53.5f}, {255, 255}} << "";
    // Row 5 lies at y 255.575, above the box: the point goes onto its edge.
    QTest::newRow("right click above the box")
        << bent << "right" << QPoint(200, 5) << QPoint(200, 5)
        << std::vector<aaPoint>{{0, 0}, {122, 255}, {190.5f, 53.5f}, {255, 255}} << "";
    // Pixel (22, 378) lies at (0.07, 0.07), on the first point; columns 10 and 395 at x -8.15
    // and 255.575, beyond the box.
    QTest::newRow("right click on an end point")
        << bent << "right" << QPoint(22, 378) << QPoint(22, 378) << bent
        << "The point at x 0 stays: it is an end point, and a curve keeps both. Drag it to change the curve there.";
    QTest::newRow("right click left of the box")
        << bent << "right" << QPoint(10, 100) << QPoint(10, 100) << bent
        << "No point was added at x -8.15: it lies outside the curve's box, which runs from x 0 to 255.";
    QTest::newRow("right click right of the box")
        << bent << "right" << QPoint(395, 100) << QPoint(395, 100) << bent
        << "No point was added at x 255.575: it lies outside the curve's box, which runs from x 0 to 255.";
    const std::vector<aaPoint> middle{{0, 0}, {122, 122}, {255, 255}};
    QTest::newRow("drag onto the right neighbour's x")
        << middle << "drag" << QPoint(200, 200) << QPoint(394, 100)
        << std::vector<aaPoint>{{0, 0}, {254, 190.5f}, {255, 255}} << "";
    QTest::newRow("drag onto the left neighbour's x")
        << middle << "drag" << QPoint(200, 200) << QPoint(22, 300)
        << std::vector<aaPoint>{{0, 0}, {1, 53.5f}, {255, 255}} << "";
    const std::vector<aaPoint> close{{0, 0}, {100, 100}, {100.004f, 101}, {255, 255}};
    QTest::newRow("points closer than a hundredth") << close << "" << QPoint() << QPoint() << close << "";
}

// Whatever the hand does in the drawing area, the editor holds a curve it can evaluate, and the
// points it shows are the curve the picture has, the curve a curve file keeps and gives back,
// and the curve of the profile saved.
void TestEditProfileDialog::editedCurveIsOneCurve()
{
    QFETCH(std::vector<aaPoint>, start);
    QFETCH(QString, gesture);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(QString, note);
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* editor = dialog.findChild<SplineDisplayerWidget*>();
    auto* noteLabel = dialog.findChild<QLabel*>(QStringLiteral("label_note"));
    QVERIFY(editor && noteLabel);
    editor->resize(400, 400);
    writeCurveFile(QStringLiteral("start.curv"), curveText(start));
    loadCurve(dialog, QStringLiteral("start.curv"));
    QCOMPARE(editor->spline()->points.size(), start.size());

    if (gesture == QLatin1String("right")) {
        sendMouse(editor, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        sendMouse(editor, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    } else if (gesture == QLatin1String("drag")) {
        sendMouse(editor, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(editor, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        sendMouse(editor, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    const auto compareShown = [&](const char* when) {
        const std::vector<aaPoint>& shown = editor->spline()->points;
        QVERIFY2(shown.size() == points.size(), when);
        for (std::size_t i = 0; i < points.size(); ++i) {
            QVERIFY2(shown[i].x == points[i].x && shown[i].y == points[i].y,
                     qPrintable(QStringLiteral("%1: point %2 is (%3, %4), not (%5, %6)")
                                    .arg(QLatin1String(when))
                                    .arg(i)
                                    .arg(double(shown[i].x))
                                    .arg(double(shown[i].y))
                                    .arg(double(points[i].x))
                                    .arg(double(points[i].y))));
            QVERIFY2(i == 0 || shown[i - 1].x < shown[i].x, when);
        }
    };
    compareShown("edited");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(noteLabel->text(), note);

    // The picture.
    const QVector<float> expected = applied(sCurve, points);
    QCOMPARE(expected.size(), sCurve.size());
    const QVector<float> picture = toneCurve(profile);
    QCOMPARE(picture.size(), expected.size());
    for (int i = 0; i < picture.size(); ++i)
        QVERIFY2(std::fabs(picture[i] - expected[i]) < 1e-6f,
                 qPrintable(QStringLiteral("value %1: %2, not %3").arg(i).arg(double(picture[i])).arg(double(expected[i]))));

    // Saved into a curve file and loaded back after a reset: the same points, the same picture.
    answerFileDialog(curvesDir() + QStringLiteral("/edited"));
    dialog.findChild<QPushButton*>(QStringLiteral("ged_saveCurve_PBN"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("ged_reset_PBN"))->click();
    // A load refused would show a warning that no answer waits for, and fail the test.
    loadCurve(dialog, QStringLiteral("edited.curv"));
    compareShown("loaded back");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(noteLabel->text(), QString());
    QCOMPARE(toneCurve(profile), picture);

    // The profile saved.
    compareSavedCurve(dialog, picture);
}

// The editor places no points that make no curve; handed such points, it applies nothing and
// says in the window that the picture keeps its curve, until the curve is one again.
void TestEditProfileDialog::curveWithoutValueIsSaid()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* editor = dialog.findChild<SplineDisplayerWidget*>();
    auto* noteLabel = dialog.findChild<QLabel*>(QStringLiteral("label_note"));
    QVERIFY(editor && noteLabel);
    QCOMPARE(noteLabel->text(), QString());
    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    const_cast<aaSpline*>(editor->spline())->points = {{100, 0}, {100, 255}};
    QTest::ignoreMessage(QtWarningMsg, "The edited curve has no value; the tone curve is left as it was");
    editor->updateSpline();
    QCOMPARE(noteLabel->text(), QStringLiteral("These points make no curve (fewer than two, or not in order of "
                                               "increasing x): the picture keeps its tone curve from before."));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(toneCurve(profile), sCurve);

    dialog.findChild<QPushButton*>(QStringLiteral("ged_reset_PBN"))->click();
    QCOMPARE(noteLabel->text(), QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(toneCurve(profile), applied(sCurve, {{0, 0}, {128, 128}, {255, 255}}));
}

void TestEditProfileDialog::readout()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    dialog.slotDisplayCurrentValue(127.5f, 1.0f / 3.0f);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_input"))->text(), QStringLiteral("127.5"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_output"))->text(), QStringLiteral("0.333333"));
}

void TestEditProfileDialog::readoutsAfterRightClick_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<QPointF>("click"); // on the plane
    QTest::addColumn<int>("shown");     // the point the read-outs show after the click; -1 for none
    const std::vector<aaPoint> reset{{0, 0}, {128, 128}, {255, 255}};
    QTest::newRow("on an inner point, which goes") << reset << QPointF(128, 128) << -1;
    QTest::newRow("beside an inner point, which goes") << reset << QPointF(132, 124) << -1;
    QTest::newRow("on one of two close points, the other stays under the cursor")
        << std::vector<aaPoint>{{0, 0}, {128, 128}, {133, 131}, {255, 255}} << QPointF(128, 128) << 1;
    QTest::newRow("on an end point, which stays") << reset << QPointF(255, 255) << 2;
    QTest::newRow("between the points, which adds one") << reset << QPointF(60, 200) << 1;
    QTest::newRow("outside the box") << reset << QPointF(-10, 100) << -1;
    QTest::newRow("beside a point's x, adding none") << reset << QPointF(128.4, 30) << -1;
}

// After a right click the in and out read-outs show the point under the cursor (the one the
// click added, or one it left there), or nothing: never the point it took away, nor a zero that
// stands for no point.
void TestEditProfileDialog::readoutsAfterRightClick()
{
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(QPointF, click);
    QFETCH(int, shown);
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* editor = dialog.findChild<SplineDisplayerWidget*>();
    auto* in = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_input"));
    auto* out = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_output"));
    QVERIFY(editor && in && out);
    editor->resize(400, 400);
    const_cast<aaSpline*>(editor->spline())->points = points;
    // The pixel of a plane position for the initial view, where a pixel is 137/200 plane units.
    const QPoint at(int(std::lround(200.0 + (click.x() - 122.0) * 200.0 / 137.0)),
                    int(std::lround(200.0 - (click.y() - 122.0) * 200.0 / 137.0)));
    // A read-out that showed something before.
    sendMouse(editor, QEvent::MouseMove, QPoint(100, 300), Qt::NoButton, Qt::NoButton);
    QVERIFY(!in->text().isEmpty());
    sendMouse(editor, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    sendMouse(editor, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    const std::vector<aaPoint>& now = editor->spline()->points;
    QVERIFY(shown < int(now.size()));
    const QString expectedIn = shown < 0 ? QString() : QString::number(double(now[std::size_t(shown)].x), 'g', 6);
    const QString expectedOut = shown < 0 ? QString() : QString::number(double(now[std::size_t(shown)].y), 'g', 6);
    QCOMPARE(in->text(), expectedIn);
    QCOMPARE(out->text(), expectedOut);
}

void TestEditProfileDialog::readoutsHoldTheirNumber_data()
{
    QTest::addColumn<QString>("language"); // of the catalogue loaded, "" for the source texts
    QTest::addColumn<float>("value");
    // A point on the curve, the ends of the box, a press left of and below it, and the widest
    // forms a value takes (six digits behind "0.000", or an exponent).
    const QList<QPair<const char*, float>> values{{"127.146", 127.146f},       {"193.384", 193.384f},
                                                  {"255", 255.0f},             {"-8.568", -8.568f},
                                                  {"-15", -15.0f},             {"-0.000123457", -0.000123457f},
                                                  {"-1.23457e-05", -1.23457e-05f}, {"-1.23457e+38", -1.23457e+38f}};
    for (const char* language : {"", "de"}) {
        for (const auto& value : values)
            QTest::addRow("%s %s", *language ? language : "en", value.first) << QString::fromLatin1(language)
                                                                              << value.second;
    }
}

// The in and out read-outs show their whole number, in English and in German (whose longer
// buttons once took their room) alike, with the dialog at its smallest, which stays within its
// own maximum and a 1366 x 768 screen.
void TestEditProfileDialog::readoutsHoldTheirNumber()
{
    QFETCH(QString, language);
    QFETCH(float, value);
    QTranslator catalogue;
    if (!language.isEmpty()) {
        const QString file = QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_%1.qm").arg(language);
        QVERIFY2(catalogue.load(file), qPrintable(file));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
    }
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    QCoreApplication::removeTranslator(&catalogue);
    if (!language.isEmpty())
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("ged_cancel_PBN"))->text(), QStringLiteral("Abbrechen"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, workdeadline::windowMs()));
    dialog.resize(dialog.minimumSize());
    const QSize least = dialog.layout()->totalMinimumSize();
    QVERIFY2(least.width() <= dialog.maximumWidth() && least.height() <= dialog.maximumHeight(),
             qPrintable(QStringLiteral("the dialog needs %1 x %2, at most %3 x %4")
                            .arg(least.width())
                            .arg(least.height())
                            .arg(dialog.maximumWidth())
                            .arg(dialog.maximumHeight())));
    QVERIFY(dialog.width() <= dialog.maximumWidth());
    QVERIFY(dialog.maximumWidth() <= 1366 && dialog.maximumHeight() <= 768);
    dialog.slotDisplayCurrentValue(value, value);
    for (const char* name : {"lineEdit_input", "lineEdit_output"}) {
        const auto* field = dialog.findChild<QLineEdit*>(QLatin1String(name));
        QVERIFY(field);
        const QString text = field->text();
        QCOMPARE(text, QString::number(double(value), 'g', 6));
        // What a line edit gives its text: its width less its margins and the two pixels it
        // keeps either side, and a pixel for the cursor behind the text.
        const QMargins outer = field->contentsMargins();
        const QMargins inner = field->textMargins();
        const int room = field->width() - outer.left() - outer.right() - inner.left() - inner.right() - 2 * 2 - 1;
        const int needed = field->fontMetrics().horizontalAdvance(text);
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: '%2' takes %3 px, the field gives it %4")
                                                .arg(QLatin1String(name), text)
                                                .arg(needed)
                                                .arg(room)));
    }
}

void TestEditProfileDialog::returnCancels()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    dialog.setResult(-1);
    auto* items = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_item"));
    answerModal<Qv_Tarvik_EditProfileDialog>([items](Qv_Tarvik_EditProfileDialog*) {
        items->setFocus();
        QTest::keyClick(items, Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestEditProfileDialog::saveProfile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("dcp") << dcpBytes(sCurve) << "Studio.daylight.dcp" << "Studio.daylight.dcp";
    // The program takes a camera profile by its lower-case suffix alone: one typed in capitals
    // is written in lower case, not followed by a second one.
    QTest::newRow("dcp, other case") << dcpBytes(sCurve, true) << "curve.DCP" << "curve.dcp";
    QTest::newRow("dcp, another suffix") << dcpBytes(sCurve, true) << "curve.txt" << "curve.txt.dcp";
    QTest::newRow("big-endian dcp of the earlier magic") << dcpBytes(sCurve, true, "MMRC") << "old" << "old.dcp";
    QTest::newRow("icc branch keeps .ICM") << QByteArray("no profile") << "sample.ICM" << "sample.ICM";
    QTest::newRow("icc branch appends") << QByteArray("no profile") << "sample" << "sample.icc";
}

void TestEditProfileDialog::saveProfile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    QByteArray profile = bytes;
    Qv_Tarvik_EditProfileDialog dialog(QStringLiteral("/old/path"), profile);
    QVERIFY(dialog._initialized);
    answerFileDialog(folder.filePath(typed));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString path = folder.filePath(saved);
    QCOMPARE(dialog.profilePath(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), profile);
    if (Qv_ColorProfileIF::isDcpHeader(bytes)) {
        // Only the profile name changed, and a big-endian profile has the standard magic: the
        // curve is as it was.
        QCOMPARE(profile.left(4), bytes.startsWith("MM") ? QByteArray("MMCR") : QByteArray("IIRC"));
        QCOMPARE(toneCurve(profile), toneCurve(bytes));
        std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(path));
        QVERIFY(p);
        QCOMPARE(p->description(), QFileInfo(path).completeBaseName());
    } else {
        QCOMPARE(profile, bytes);
    }
}

void TestEditProfileDialog::saveProfileAsksBeforeReplacing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("there");
    QTest::newRow("dcp without its suffix") << dcpBytes(sCurve) << "studio" << "studio.dcp";
    QTest::newRow("dcp with its suffix in capitals") << dcpBytes(sCurve) << "curve.DCP" << "curve.dcp";
    QTest::newRow("dcp with another suffix") << dcpBytes(sCurve) << "curve.txt" << "curve.txt.dcp";
    QTest::newRow("icc with its suffix in capitals") << QByteArray("no profile") << "sample.ICC" << "sample.ICC";
    QTest::newRow("icc without its suffix") << QByteArray("no profile") << "sample" << "sample.icc";
}

// The profile that the name typed leads to is asked about before it is replaced; told no, the
// editor saves nothing and stays open.
void TestEditProfileDialog::saveProfileAsksBeforeReplacing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QString, there);
    QTemporaryDir folder;
    {
        QFile old(folder.filePath(there));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    QByteArray profile = bytes;
    Qv_Tarvik_EditProfileDialog dialog(QStringLiteral("/old/path"), profile);
    answerFileDialogOnce(folder.filePath(typed));
    QString question;
    answerMessageBox(QMessageBox::No, &question);
    dialog.accept();
    QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(there));
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(dialog.profilePath(), QStringLiteral("/old/path"));
    QFile old(folder.filePath(there));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("kept"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{there});
}

void TestEditProfileDialog::saveFailureKeepsEditing()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QStringLiteral("/old/path.dcp"), profile);
    answerFileDialog(unwritableFolder() + QStringLiteral("/a-longer-profile-name.dcp"));
    QString text;
    dialog.accept();
    answerMessageBox(QMessageBox::Ok, &text);
    // The reason is the system's, in its own words.
    TARVIK_TRY_COMPARE(text, QStringLiteral("Could not save DCP profile 'a-longer-profile-name.dcp': ") + notAFolder());
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(dialog.profilePath(), QStringLiteral("/old/path.dcp"));
    // The longer name moved bytes; edits still reach the curve.
    writeCurveFile(QStringLiteral("gain.curv"), curveText({{0, 0}, {212.5f, 255}}));
    loadCurve(dialog, QStringLiteral("gain.curv"));
    const QVector<float> now = toneCurve(profile);
    QCOMPARE(now.size(), sCurve.size());
    QVERIFY(std::fabs(now[3] - 0.084f) < 1e-5f);
    std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(profile));
    QVERIFY(p);
    QCOMPARE(p->description(), QStringLiteral("a-longer-profile-name"));
}

void TestEditProfileDialog::entryPoint()
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("camera.dcp"));
    {
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dcpBytes(sCurve));
    }
    QByteArray bytes;
    QString path = original;
    ChangeCounter counter;
    // Cancelled after a reset: the change reached the receiver, nothing is saved, the path
    // stays and the bytes are cleared.
    answerModal<Qv_Tarvik_EditProfileDialog>([](Qv_Tarvik_EditProfileDialog* w) {
        w->findChild<QPushButton*>(QStringLiteral("ged_reset_PBN"))->click();
        w->findChild<QPushButton*>(QStringLiteral("ged_cancel_PBN"))->click();
    });
    QVERIFY(!Qv_Tarvik_EditProfileDialog::editProfileCurve(nullptr, &path, bytes, &counter, SLOT(changed())));
    QCOMPARE(counter.count, 1);
    QCOMPARE(path, original);
    QVERIFY(bytes.isEmpty());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);

    // Accepted: the saved profile becomes the path.
    const QString saved = folder.filePath(QStringLiteral("edited.dcp"));
    answerModal<Qv_Tarvik_EditProfileDialog>([saved](Qv_Tarvik_EditProfileDialog* w) {
        answerFileDialog(saved);
        w->findChild<QPushButton*>(QStringLiteral("ged_ok_PBN"))->click();
    });
    QVERIFY(Qv_Tarvik_EditProfileDialog::editProfileCurve(nullptr, &path, bytes, &counter, SLOT(changed())));
    QCOMPARE(path, saved);
    QVERIFY(QFile::exists(saved));
    QVERIFY(bytes.isEmpty());
    QCOMPARE(counter.count, 1);

    // A camera profile without tone curve is not run.
    const QString flat = folder.filePath(QStringLiteral("flat.dcp"));
    {
        QFile f(flat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dcpBytes({}));
    }
    path = flat;
    QVERIFY(!Qv_Tarvik_EditProfileDialog::editProfileCurve(nullptr, &path, bytes));
    QCOMPARE(path, flat);
    QVERIFY(bytes.isEmpty());
}

void TestEditProfileDialog::format_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("reset curve") << std::vector<aaPoint>{{0, 0}, {128, 128}, {255, 255}}
                                 << QByteArray("RGB( 0.00, 0.00-255.00,255.00):3: 0.00, 0.00,128.00,128.00,255.00,255.00;\n");
    QTest::newRow("two points") << std::vector<aaPoint>{{0, 12.5f}, {255, 240.3f}}
                                << QByteArray("RGB( 0.00, 0.00-255.00,255.00):2: 0.00,12.50,255.00,240.30;\n");
    QTest::newRow("no points") << std::vector<aaPoint>{} << QByteArray("RGB( 0.00, 0.00-255.00,255.00):0:");
    // Every value with as many decimals as it takes to be read back as the same float.
    QTest::newRow("points closer than a hundredth")
        << std::vector<aaPoint>{{0, 0}, {100, 100}, {100.004f, 101}, {255, 255}}
        << QByteArray("RGB( 0.00, 0.00-255.00,255.00):4: 0.00, 0.00,100.00,100.00,100.004,101.00,255.00,255.00;\n");
    QTest::newRow("a third and a tiny value")
        << std::vector<aaPoint>{{0, 1.0f / 3.0f}, {0.00001f, 2.5f}, {255, 255}}
        << QByteArray("RGB( 0.00, 0.00-255.00,255.00):3: 0.00,0.33333334,0.00001, 2.50,255.00,255.00;\n");
}

void TestEditProfileDialog::format()
{
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(QByteArray, record);
    QCOMPARE(curveText(points), QByteArray("Quorvel Tarvik curve\n\n") + record);
}

void TestEditProfileDialog::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason"); // empty: taken
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::addColumn<QVector<float>>("bounds"); // minY, minX, maxY, maxX
    const std::vector<aaPoint> old{{1, 2}, {3, 4}};
    const QVector<float> oldBounds{-1.0f, -2.0f, 300.0f, 400.0f};
    const QVector<float> box{0, 0, 255, 255};
    const QByteArray head("Quorvel Tarvik curve\n\n");
    const QByteArray rgb = head + "RGB( 0.00, 0.00-255.00,255.00):";
    QTest::newRow("round trip") << curveText({{0, 0}, {64.25f, 80.5f}, {128, 200}, {255, 255}}) << ""
                                << std::vector<aaPoint>{{0, 0}, {64.25f, 80.5f}, {128, 200}, {255, 255}}
                                << box;
    QTest::newRow("negative numbers") << head + "RGB(-5.50,-1.00--2.00,3.00):2:-0.50,-2.00,3.00,-5.25;\n"
                                      << "" << std::vector<aaPoint>{{-0.5f, -2.0f}, {3.0f, -5.25f}}
                                      << QVector<float>{-5.5f, -1.0f, -2.0f, 3.0f};
    // A file near the size limit: every one of its points is read, none lost or made up.
    std::vector<aaPoint> many;
    QByteArray manyText = "RGB( 0.00, 0.00-255.00,255.00):45000:";
    for (int i = 0; i < 45000; ++i) {
        const aaPoint p{float(i) * (255.0f / 45000.0f), float((i * 7) % 25500) / 100.0f};
        many.push_back(p);
        manyText += QByteArray::number(double(p.x), 'g', 9) + ',' + QByteArray::number(double(p.y), 'g', 9) +
                    (i + 1 < 45000 ? "," : ";\n");
    }
    const QByteArray large = head + manyText;
    QVERIFY(large.size() > Qv_Tarvik_CurveFile::maxFileSize * 9 / 10);
    QVERIFY(large.size() <= Qv_Tarvik_CurveFile::maxFileSize);
    QTest::newRow("a mebibyte of points") << large << "" << many << box;
    // Whatever floats the editor holds, the file gives them back.
    const std::vector<aaPoint> awkward{{0, 0},           {0.001f, 0.00001f},       {64.123456f, 80.987654f},
                                       {100, 100},       {100.004f, 1.0f / 3.0f},  {100.00401f, 254.99998f},
                                       {254.99999f, 255}};
    QTest::newRow("round trip of any float") << curveText(awkward) << "" << awkward << box;
    // A record is found by its whole name, wherever others stand around it.
    QTest::newRow("a longer name ending in the name")
        << head + "XRGB(0,0-255,255):2:0,0,255,100;\nRGB(0,0-255,255):2:0,0,255,200;\n"
        << "" << std::vector<aaPoint>{{0, 0}, {255, 200}} << box;
    QTest::newRow("records of other curves around it")
        << head + "R( 0.00, 0.00-255.00,255.00):2: 0.00, 0.00,255.00,10.00;\n" +
               "RGB( 0.00, 0.00-255.00,255.00):2: 0.00, 0.00,255.00,20.00;\n" +
               "B( 0.00, 0.00-255.00,255.00):2: 0.00, 0.00,255.00,30.00;\n"
        << "" << std::vector<aaPoint>{{0, 0}, {255, 20}} << box;
    // As an editor may save a copy: a byte-order mark and blank lines before the header.
    QTest::newRow("after a byte-order mark") << "\xEF\xBB\xBF" + curveText({{0, 0}, {128, 200}, {255, 255}}) << ""
                                             << std::vector<aaPoint>{{0, 0}, {128, 200}, {255, 255}} << box;
    QTest::newRow("after a byte-order mark and blank lines")
        << "\xEF\xBB\xBF\r\n \n\t" + curveText({{0, 0}, {128, 200}, {255, 255}}) << ""
        << std::vector<aaPoint>{{0, 0}, {128, 200}, {255, 255}} << box;
    QTest::newRow("text ends at NUL") << head + QByteArray("RGB(0,0-255,255):2:1,2,3,4;", 27) + '\0' + "RGB(9"
                                      << "" << std::vector<aaPoint>{{1, 2}, {3, 4}} << box;

    // Refused, with no value changed: not a curve file, or a record that cannot be used as written.
    QTest::newRow("other header") << QByteArray("Quorvel Tarvik Curve\n") + curveText({{0, 0}})
                                  << "it is not a curve file" << old << oldBounds;
    QTest::newRow("a byte-order mark before other text")
        << "\xEF\xBB\xBF\nQuorvel Tarvik Curve\n" + curveText({{0, 0}}) << "it is not a curve file" << old << oldBounds;
    QTest::newRow("no record") << head + "CMY( 0.00, 0.00-255.00,255.00):2: 0.00, 0.00,9.00,9.00;\n"
                               << "it holds no curve named RGB" << old << oldBounds;
    QTest::newRow("only a longer name ending in the name")
        << head + "XRGB(0,0-255,255):2:0,0,255,100;\n"
        << "it holds no curve named RGB" << old << oldBounds;
    QTest::newRow("the name inside another record")
        << head + "NOTE(RGB(0,0-255,255):2:0,0,255,100;\n"
        << "it holds no curve named RGB" << old << oldBounds;
    QTest::newRow("a curve recorded twice")
        << head + "RGB(0,0-255,255):2:0,0,255,100;\nRGB(0,0-255,255):2:0,0,255,200;\n"
        << "it holds curve RGB more than once" << old << oldBounds;
    QTest::newRow("count 0") << rgb + "0:"
                             << "curve RGB has fewer than two points" << old << oldBounds;
    QTest::newRow("one point") << rgb + "1: 10.00,20.00;\n"
                               << "curve RGB has fewer than two points" << old << oldBounds;
    QTest::newRow("count beyond pairs")
        << rgb + "1000000000: 1.00,2.00,3.00,4.00;\n"
        << "curve RGB announces 1000000000 points but holds 2" << old << oldBounds;
    QTest::newRow("count beyond an int")
        << rgb + "99999999999: 1.00,2.00,3.00,4.00;\n"
        << "curve RGB announces 99999999999 points but holds 2" << old << oldBounds;
    QTest::newRow("pairs beyond count")
        << rgb + "2: 1.00,2.00,3.00,4.00,5.00,6.00;\n"
        << "curve RGB holds more than the 2 points it announces" << old << oldBounds;
    QTest::newRow("negative count") << rgb + "-3: 1.00,2.00;\n"
                                    << "the number of points of curve RGB cannot be read" << old << oldBounds;
    QTest::newRow("malformed bounds") << head + "RGB(5.00,x-1.00,2.00):2:0,0,1,1;\n"
                                      << "the bounds of curve RGB cannot be read" << old << oldBounds;
    QTest::newRow("bounds enclosing nothing")
        << head + "RGB(0,255-255,255):2:255,0,255,255;\n"
        << "the bounds of curve RGB enclose nothing" << old << oldBounds;
    QTest::newRow("malformed point") << head + "RGB(0,0-255,255):3:10,20,zz,30,40,50;"
                                     << "point 2 of curve RGB cannot be read" << old << oldBounds;
    QTest::newRow("not a number") << head + "RGB(0,0-255,255):2:0,nan,255,255;"
                                  << "point 1 of curve RGB cannot be read" << old << oldBounds;
    QTest::newRow("out of order")
        << rgb + "4: 0.00, 0.00,200.00,230.00,60.00,40.00,255.00,255.00;\n"
        << "the points of curve RGB are not in order of increasing x (60 follows 200)" << old << oldBounds;
    QTest::newRow("duplicate x") << rgb + "3: 0.00, 0.00,100.00,50.00,100.00,60.00;\n"
                                 << "curve RGB has two points at x 100" << old << oldBounds;
    QTest::newRow("y out of range")
        << rgb + "2: 0.00, 0.00,255.00,306.00;\n"
        << "point 2 of curve RGB (255, 306) lies outside its bounds (0 to 255, 0 to 255)" << old << oldBounds;
    QTest::newRow("x out of range")
        << rgb + "2: -1.00, 0.00,255.00,255.00;\n"
        << "point 1 of curve RGB (-1, 0) lies outside its bounds (0 to 255, 0 to 255)" << old << oldBounds;
}

void TestEditProfileDialog::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QFETCH(std::vector<aaPoint>, points);
    QFETCH(QVector<float>, bounds);
    // Through the file reader, so that NUL bytes and sizes take the same road as on disk.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("c.curv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read;
    QString why;
    QVERIFY2(Qv_Tarvik_CurveFile::readText(path, &read, &why), qPrintable(why));
    aaSpline s;
    s.name = "RGB";
    s.clamp = true;
    s.color[1] = 0.5f;
    s.points = {{1, 2}, {3, 4}};
    s.minY = -1.0f;
    s.minX = -2.0f;
    s.maxY = 300.0f;
    s.maxX = 400.0f;
    std::vector<aaSpline> splines{s};
    QCOMPARE(Qv_Tarvik_CurveFile::parse(read, splines, &why), reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(why, reason);
    const aaSpline& r = splines.front();
    QCOMPARE(r.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        QCOMPARE(r.points[i].x, points[i].x);
        QCOMPARE(r.points[i].y, points[i].y);
    }
    QCOMPARE(QVector<float>({r.minY, r.minX, r.maxY, r.maxX}), bounds);
    QCOMPARE(r.name, std::string("RGB"));
    QVERIFY(r.clamp);
    QCOMPARE(r.color[1], 0.5f);
}

void TestEditProfileDialog::curveFileTakenOrRefused_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("reason");             // empty: taken
    QTest::addColumn<std::vector<aaPoint>>("shown"); // the editor's points afterwards
    QTest::addColumn<double>("gain");                // of the straight curve the picture then has
    // Loaded first: a straight curve of gain 0.8, so that a refused file keeps a curve that is
    // not the editor's default.
    const std::vector<aaPoint> before{{0, 0}, {255, 204}};
    const QByteArray rgb("RGB( 0.00, 0.00-255.00,255.00):");
    QTest::newRow("good, two points") << rgb + "2: 0.00, 0.00,255.00,153.00;\n"
                                      << "" << std::vector<aaPoint>{{0, 0}, {255, 153}} << 0.6;
    // The natural cubic spline through points on one line is that line.
    QTest::newRow("good, four points on a line")
        << rgb + "4: 0.00, 0.00,60.00,36.00,200.00,120.00,255.00,153.00;\n"
        << "" << std::vector<aaPoint>{{0, 0}, {60, 36}, {200, 120}, {255, 153}} << 0.6;
    QTest::newRow("out of order")
        << rgb + "4: 0.00, 0.00,200.00,120.00,60.00,36.00,255.00,153.00;\n"
        << "the points of curve RGB are not in order of increasing x (60 follows 200)" << before << 0.8;
    QTest::newRow("none") << rgb + "0:"
                          << "curve RGB has fewer than two points" << before << 0.8;
    QTest::newRow("one point") << rgb + "1: 0.00, 0.00;\n"
                               << "curve RGB has fewer than two points" << before << 0.8;
    QTest::newRow("duplicates") << rgb + "3: 0.00, 0.00,100.00,60.00,100.00,70.00;\n"
                                << "curve RGB has two points at x 100" << before << 0.8;
    QTest::newRow("out of range")
        << rgb + "2: 0.00, 0.00,255.00,306.00;\n"
        << "point 2 of curve RGB (255, 306) lies outside its bounds (0 to 255, 0 to 255)" << before << 0.8;
    QTest::newRow("bounds beyond the editor's")
        << QByteArray("RGB( 0.00, 0.00-300.00,300.00):2: 0.00, 0.00,300.00,180.00;\n")
        << "the bounds of curve RGB reach beyond 0 to 255" << before << 0.8;
}

// A curve file is taken as written or refused with its reason and nothing changed: the points
// the editor shows, the tone curve the picture is drawn from and the profile then saved always
// tell the same curve.
void TestEditProfileDialog::curveFileTakenOrRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, reason);
    QFETCH(std::vector<aaPoint>, shown);
    QFETCH(double, gain);
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* editor = dialog.findChild<SplineDisplayerWidget*>();
    QVERIFY(editor);
    writeCurveFile(QStringLiteral("before.curv"), curveText({{0, 0}, {255, 204}}));
    loadCurve(dialog, QStringLiteral("before.curv"));

    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    writeCurveFile(QStringLiteral("tried.curv"), QByteArray("Quorvel Tarvik curve\n\n") + record);
    QString text;
    if (!reason.isEmpty())
        answerMessageBox(QMessageBox::Ok, &text);
    loadCurve(dialog, QStringLiteral("tried.curv"));
    if (!reason.isEmpty())
        TARVIK_TRY_COMPARE(text, QStringLiteral("Could not load curve file 'tried.curv': ") + reason);
    QCOMPARE(changed.count(), reason.isEmpty() ? 1 : 0);

    // The editor.
    QVERIFY(editor->spline());
    const std::vector<aaPoint>& points = editor->spline()->points;
    QCOMPARE(points.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QCOMPARE(points[i].x, shown[i].x);
        QCOMPARE(points[i].y, shown[i].y);
    }
    // The picture: a straight curve through black scales every y of the tone curve by its gain.
    const QVector<float> picture = toneCurve(profile);
    QCOMPARE(picture.size(), sCurve.size());
    for (int i = 0; i < sCurve.size(); i += 2) {
        QCOMPARE(picture[i], sCurve[i]);
        const double expected = std::min(1.0, double(sCurve[i + 1]) * gain);
        QVERIFY2(std::fabs(double(picture[i + 1]) - expected) < 1e-5,
                 qPrintable(QStringLiteral("x %1: %2, not %3")
                                .arg(double(sCurve[i]))
                                .arg(double(picture[i + 1]))
                                .arg(expected)));
    }
    // The profile saved now.
    compareSavedCurve(dialog, picture);
}

void TestEditProfileDialog::saveLoadDelete()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* menu = dialog.findChild<QComboBox*>(QStringLiteral("ged_menuCurve_PBN"));
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("ged_saveCurve_PBN"));
    QVERIFY(!QDir(curvesDir()).exists());

    // Save creates the folder, appends the extension and lists the file.
    answerFileDialog(curvesDir() + QStringLiteral("/mycurve"));
    save->click();
    answerFileDialog(curvesDir() + QStringLiteral("/Mixed.CURV"));
    save->click();
    QCOMPARE(menu->count(), 2);
    QCOMPARE(menu->itemText(0), QStringLiteral("Mixed.CURV"));
    QCOMPARE(menu->itemText(1), QStringLiteral("mycurve.curv"));
    QCOMPARE(menu->itemData(1).toString(), curvesDir() + QStringLiteral("/mycurve.curv"));
    QFile written(curvesDir() + QStringLiteral("/mycurve.curv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), curveText({{0, 0}, {128, 128}, {255, 255}}));

    // A cancelled save writes nothing.
    answerFileDialog(QString());
    save->click();
    QCOMPARE(QDir(curvesDir()).entryList(QDir::Files).size(), 2);

    // Delete removes the chosen file once the question is answered Yes.
    menu->setCurrentIndex(0);
    answerMessageBox(QMessageBox::Yes);
    dialog.findChild<QPushButton*>(QStringLiteral("ged_deleteCurve_PBN"))->click();
    QVERIFY(!QFile::exists(curvesDir() + QStringLiteral("/Mixed.CURV")));
    QCOMPARE(menu->count(), 1);
    QCOMPARE(menu->itemText(0), QStringLiteral("mycurve.curv"));
}

void TestEditProfileDialog::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("made");   // what lies under the chosen name at the answer: "file",
                                         // "gone" (removed meanwhile), "folder" (a folder by its name)
    QTest::addColumn<QString>("reason"); // of the failure shown; empty: none
    QTest::newRow("answered No") << int(QMessageBox::No) << "file"
                                 << "";
    QTest::newRow("answered Yes") << int(QMessageBox::Yes) << "file"
                                  << "";
    QTest::newRow("file that went away")
        << int(QMessageBox::Yes) << "gone" << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("folder by its name")
        << int(QMessageBox::Yes) << "folder" << QString::fromLocal8Bit(std::strerror(EISDIR));
}

// Delete asks first, naming the chosen file (not the first listed), with No as the default
// answer, and says why a removal failed.
void TestEditProfileDialog::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(QString, made);
    QFETCH(QString, reason);
    writeCurveFile(QStringLiteral("a.curv"), curveText({{0, 0}, {255, 255}}));
    writeCurveFile(QStringLiteral("b.curv"), curveText({{0, 0}, {255, 200}}));
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* menu = dialog.findChild<QComboBox*>(QStringLiteral("ged_menuCurve_PBN"));
    refillMenu(dialog);
    QCOMPARE(menu->count(), 2);
    menu->setCurrentIndex(menu->findText(QStringLiteral("b.curv")));
    const QString chosen = curvesDir() + QStringLiteral("/b.curv");
    if (made != QLatin1String("file"))
        QVERIFY(QFile::remove(chosen));
    if (made == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(chosen + QStringLiteral("/inside")));

    QString question;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    answerModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        byDefault = box->standardButton(box->defaultButton());
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    QString failure;
    if (!reason.isEmpty())
        answerMessageBox(QMessageBox::Ok, &failure);
    dialog.findChild<QPushButton*>(QStringLiteral("ged_deleteCurve_PBN"))->click();
    QCOMPARE(question, QStringLiteral("Do you want to delete the curve file 'b.curv'?"));
    QCOMPARE(byDefault, QMessageBox::No);
    if (!reason.isEmpty())
        TARVIK_TRY_COMPARE(failure, QStringLiteral("Could not delete curve file 'b.curv': ") + reason);

    const bool kept = answer == int(QMessageBox::No);
    QCOMPARE(QFileInfo::exists(chosen), kept || made == QLatin1String("folder"));
    QVERIFY(QFileInfo::exists(curvesDir() + QStringLiteral("/a.curv")));
    QStringList listed;
    for (int i = 0; i < menu->count(); ++i)
        listed << menu->itemText(i);
    const QStringList expected = kept ? QStringList{"a.curv", "b.curv"} : QStringList{"a.curv"};
    QCOMPARE(listed, expected);
}

// A curve file that cannot be written is no saved file: the editor says so and why, and lists
// nothing new.
void TestEditProfileDialog::curveSaveFailureSaysWhy()
{
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    auto* menu = dialog.findChild<QComboBox*>(QStringLiteral("ged_menuCurve_PBN"));
    answerFileDialog(unwritableFolder() + QStringLiteral("/mycurve"));
    QString text;
    QTest::ignoreMessage(QtDebugMsg, "Error, cannot create curve file");
    dialog.findChild<QPushButton*>(QStringLiteral("ged_saveCurve_PBN"))->click();
    answerMessageBox(QMessageBox::Ok, &text);
    TARVIK_TRY_COMPARE(text, QStringLiteral("Could not save curve file 'mycurve.curv': ") + notAFolder());
    QCOMPARE(menu->count(), 0);
    QVERIFY(!QFileInfo::exists(unwritableFolder() + QStringLiteral("/mycurve.curv")));
}

void TestEditProfileDialog::curveSaveAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");  // the file the name typed leads to, there before
    QTest::addColumn<int>("answer");       // the answer to the question; 0: none is asked
    // The dialog completes a name without a suffix and asks about the completed name.
    QTest::newRow("name of a curve file without its suffix, kept") << "name" << "name.curv" << int(QMessageBox::No);
    QTest::newRow("name of a curve file without its suffix, replaced")
        << "name" << "name.curv" << int(QMessageBox::Yes);
    // The suffix typed in capitals is the curve suffix: no second one is added.
    QTest::newRow("suffix in capitals, kept") << "Mixed.CURV" << "Mixed.CURV" << int(QMessageBox::No);
    QTest::newRow("suffix in capitals, replaced") << "Tone.CURV" << "Tone.CURV" << int(QMessageBox::Yes);
    QTest::newRow("suffix in lower case, kept") << "tone.curv" << "tone.curv" << int(QMessageBox::No);
    // A name with another suffix takes ".curv" as well, and the question names the whole name.
    QTest::newRow("name with another suffix, kept") << "notes.txt" << "notes.txt.curv" << int(QMessageBox::No);
    QTest::newRow("name with another suffix, replaced")
        << "notes.txt" << "notes.txt.curv" << int(QMessageBox::Yes);
    QTest::newRow("new name") << "fresh" << "" << 0;
}

// Saving a curve over a file that is there asks first, naming the file that would be replaced,
// whatever suffix the typed name lacks.
void TestEditProfileDialog::curveSaveAsksBeforeReplacing()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(int, answer);
    const QByteArray before = curveText({{0, 0}, {60, 200}, {255, 255}});
    const QByteArray saved = curveText({{0, 0}, {128, 128}, {255, 255}});
    if (!written.isEmpty())
        writeCurveFile(written, before);
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    answerFileDialogOnce(curvesDir() + QLatin1Char('/') + typed);
    QString question;
    if (answer)
        answerMessageBox(QMessageBox::StandardButton(answer), &question);
    dialog.findChild<QPushButton*>(QStringLiteral("ged_saveCurve_PBN"))->click();

    const QString target = written.isEmpty() ? typed + QStringLiteral(".curv") : written;
    if (answer)
        QCOMPARE(question, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target));
    QFile file(curvesDir() + QLatin1Char('/') + target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), answer == int(QMessageBox::No) ? before : saved);
    // Nothing else was written: no file under the name as typed.
    QCOMPARE(QDir(curvesDir()).entryList(QDir::Files), QStringList{target});
}

void TestEditProfileDialog::loadProblems_data()
{
    QTest::addColumn<QString>("file");    // chosen in the curve-file menu; empty: none is listed
    QTest::addColumn<QString>("made");    // how: "gone" once listed, "empty", "huge", "fifo" (a link to
                                          // one), "other" (a text of another kind)
    QTest::addColumn<QString>("reason");  // the reason the warning gives; empty: no warning
    QTest::addColumn<int>("changes");     // of the tone curve
    QTest::newRow("no entry") << "" << "" << "" << 0;
    QTest::newRow("file that went away") << "gone.curv" << "gone" << QString::fromLocal8Bit(std::strerror(ENOENT)) << 0;
    QTest::newRow("empty file") << "empty.curv" << "empty" << "it is empty" << 0;
    QTest::newRow("file larger than any curve file")
        << "huge.curv" << "huge" << "it is larger than any curve file (1024 KB)" << 0;
    QTest::newRow("link to a FIFO")
        << "pipe.curv" << "fifo" << "it is not a regular file (a pipe, a device or a folder)" << 0;
    // Another header changes no curve, and nothing is reported as changed.
    QTest::newRow("text of another kind") << "other.curv" << "other" << "it is not a curve file" << 0;
}

// A curve file that cannot be loaded changes no curve, and the editor says which and why at
// once: a FIFO is not waited on.
void TestEditProfileDialog::loadProblems()
{
    QFETCH(QString, file);
    QFETCH(QString, made);
    QFETCH(QString, reason);
    QFETCH(int, changes);
    QByteArray profile = dcpBytes(sCurve);
    Qv_Tarvik_EditProfileDialog dialog(QString(), profile);
    QSignalSpy changed(&dialog, &Qv_Tarvik_EditProfileDialog::signalChanged);
    auto* menu = dialog.findChild<QComboBox*>(QStringLiteral("ged_menuCurve_PBN"));
    auto* load = dialog.findChild<QPushButton*>(QStringLiteral("ged_loadCurve_PBN"));
    const QString path = curvesDir() + QLatin1Char('/') + file;
    QTemporaryDir elsewhere;
    const QByteArray fifo = QFile::encodeName(elsewhere.filePath(QStringLiteral("fifo")));
    if (made == QLatin1String("gone") || made == QLatin1String("other"))
        writeCurveFile(file, made == QLatin1String("gone")
                                 ? curveText({{0, 0}, {255, 255}})
                                 : QByteArray("Some other curve\n\nRGB(0,0-255,255):2:0,255,255,0;"));
    else if (made == QLatin1String("empty"))
        writeCurveFile(file, QByteArray());
    else if (made == QLatin1String("huge"))
        writeCurveFile(file, curveText({{0, 0}, {255, 255}}) + QByteArray(int(Qv_Tarvik_CurveFile::maxFileSize), ' '));
    if (made == QLatin1String("fifo")) {
        QVERIFY(QDir().mkpath(curvesDir()));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::symlink(fifo.constData(), QFile::encodeName(path).constData()), 0);
    }
    const auto removed = qScopeGuard([path] { QFile::remove(path); });
    refillMenu(dialog);
    if (made == QLatin1String("gone"))
        QVERIFY(QFile::remove(path));
    if (!file.isEmpty()) {
        const int index = menu->findText(file);
        QVERIFY2(index >= 0, qPrintable(file));
        menu->setCurrentIndex(index);
    } else {
        QCOMPARE(menu->count(), 0);
    }

    // A load that waits for a FIFO's writer holds this thread: a writer that comes and goes at the
    // deadline ends the wait, and the test fails.
    std::mutex mutex;
    std::condition_variable loaded;
    bool returned = false, waitedFor = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (loaded.wait_for(lock, std::chrono::milliseconds(workdeadline::ms(5000)), [&] { return returned; }))
            return;
        waitedFor = true;
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    QString shown;
    if (!reason.isEmpty())
        answerMessageBox(QMessageBox::Ok, &shown);
    load->click();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    loaded.notify_all();
    watchdog.join();
    QVERIFY2(!waitedFor, "the load waited for the FIFO's writer");
    if (!reason.isEmpty())
        TARVIK_TRY_COMPARE(shown, QStringLiteral("Could not load curve file '%1': %2").arg(file, reason));
    QCOMPARE(changed.count(), changes);
    QCOMPARE(toneCurve(profile), sCurve);
}

QTEST_MAIN(TestEditProfileDialog)
#include "tst_editprofiledialog.moc"

#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/curves/Qv_Tarvik_CurveFile.h"
#include "app/curves/SplineDisplayerWidget.h"
#include "app/curves/aaCubicSpline.h"
#include "app/dialogs/Qv_Tarvik_SaveFileDialog.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "ui_Qv_Tarvik_EditProfileDialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// How the in and out read-outs show a value: as many digits as a float's value needs to be told
// apart on the 0..255 scale, in the C locale's form whatever the language.
QString readoutText(float value)
{
    return QString::number(double(value), 'g', 6);
}

// The width a read-out needs to show the widest text readoutText() gives, whole, in the field's
// own font: a sign, six digits, a point and, for the smallest and largest values, an exponent
// ("-0.000123457", "-1.23457e-05", "-1.23457e+38"), each digit as wide as the font's widest.
int widestReadoutWidth(const QLineEdit& field)
{
    const QFontMetrics metrics = field.fontMetrics();
    QChar widestDigit = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(digit);
    }
    int text = 0;
    for (const float value : {-0.000123457f, -1.23457e-05f, -1.23457e+38f, -123457.0f}) {
        QString shown = readoutText(value);
        for (QChar& c : shown) {
            if (c.isDigit())
                c = widestDigit;
        }
        text = std::max(text, metrics.horizontalAdvance(shown));
    }
    // A line edit keeps two pixels on either side of its text, room for the cursor behind it and
    // for glyphs that reach past their advance; short of that it scrolls, and shows the end.
    const QMargins inner = field.textMargins();
    const QMargins outer = field.contentsMargins();
    int width = text + 2 * 2 + 1 + std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing()) +
                inner.left() + inner.right() + outer.left() + outer.right();
    if (field.hasFrame())
        width += 2 * field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
    return width;
}

} // namespace

Qv_Tarvik_EditProfileDialog::Qv_Tarvik_EditProfileDialog(const QString& profilePath, QByteArray& profile,
                                                         QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_ui(new Ui::Qv_Tarvik_EditProfileDialogClass),
      m_profilePath(profilePath),
      m_profile(profile),
      m_unedited(profile.constData(), profile.size())
{
    m_ui->setupUi(this);
    // A line edit narrower than its text shows only the text's end ("27.146" for 127.146): each
    // read-out is as wide as the widest number it can show, in its own row, where no language's
    // buttons take the room from it.
    for (QLineEdit* readout : {m_ui->lineEdit_input, m_ui->lineEdit_output})
        readout->setFixedWidth(widestReadoutWidth(*readout));

    std::unique_ptr<Qv_ColorProfileIF> opened(Qv_ColorProfileIF::createProfile(m_profile));
    if (opened && opened->isValid()) {
        m_isDCP = opened->isDCP();
        opened.reset();
        if (!findCurve())
            return;
    }
    opened.reset();

    m_splineWidget = new SplineDisplayerWidget(1.0, m_isDCP, m_ui->frame_spline);
    auto* frameLayout = new QVBoxLayout(m_ui->frame_spline);
    frameLayout->addWidget(m_splineWidget);

    initialize();
    fillCurveComboBox();

    connect(m_ui->comboBox_item, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Qv_Tarvik_EditProfileDialog::slotCurveSelectChanged);
    connect(m_splineWidget, &SplineDisplayerWidget::signalDisplayCurrentValue, this,
            &Qv_Tarvik_EditProfileDialog::slotDisplayCurrentValue);
    connect(m_splineWidget, &SplineDisplayerWidget::signalNoCurrentValue, this, [this] {
        m_ui->lineEdit_input->clear();
        m_ui->lineEdit_output->clear();
    });
    connect(m_splineWidget, &SplineDisplayerWidget::signalSplineChanged, this,
            &Qv_Tarvik_EditProfileDialog::slotSplineChanged);
    connect(m_splineWidget, &SplineDisplayerWidget::signalNote, this, [this](const QString& text) {
        m_editNote = text;
        showNotes();
    });
    connect(m_ui->ged_ok_PBN, &QPushButton::clicked, this, &Qv_Tarvik_EditProfileDialog::accept);
    connect(m_ui->ged_cancel_PBN, &QPushButton::clicked, this, &Qv_Tarvik_EditProfileDialog::reject);
    connect(m_ui->ged_reset_PBN, &QPushButton::clicked, this, [this] { slotReset(); });
    connect(this, &Qv_Tarvik_EditProfileDialog::signalSplineChanged, m_splineWidget,
            &SplineDisplayerWidget::slotSplineChanged);
    _initialized = true;
}

Qv_Tarvik_EditProfileDialog::~Qv_Tarvik_EditProfileDialog()
{
    delete m_splineWidget;
    m_unedited.clear();
}

bool Qv_Tarvik_EditProfileDialog::editProfileCurve(QWidget* parent, QString* profilePath, QByteArray& bytes,
                                                   const QObject* receiver, const char* member)
{
    ProfileFile::read(*profilePath, &bytes);

    bool accepted = false;
    {
        Qv_Tarvik_EditProfileDialog editor(*profilePath, bytes, parent);
        if (editor._initialized) {
            QMetaObject::Connection connection;
            if (receiver && member)
                connection = connect(&editor, SIGNAL(signalChanged()), receiver, member);
            accepted = editor.exec() == QDialog::Accepted;
            disconnect(connection);
        }
        if (accepted)
            *profilePath = editor.profilePath();
    }
    bytes.clear();
    return accepted;
}

bool Qv_Tarvik_EditProfileDialog::findCurve()
{
    m_curveAt = -1;
    m_uneditedAt = -1;
    void* curve = nullptr;
    void* unedited = nullptr;
    bool swapped = false;
    bool found = false;
    if (m_isDCP) {
        Qv_ColorProfileIF::dataDCPCurve(m_profile, &m_curveCount, &m_entryCount, &m_bitsPerEntry, &swapped, &curve,
                                        nullptr, nullptr);
        found = Qv_ColorProfileIF::dataDCPCurve(m_unedited, &m_curveCount, &m_entryCount, &m_bitsPerEntry,
                                                &swapped, &unedited, nullptr, nullptr);
    } else {
        Qv_ColorProfileIF::dataA2BxCurve(m_profile, Qv_ColorProfileIF::tagA2B0, &m_curveCount, &m_entryCount,
                                         &m_bitsPerEntry, &swapped, &curve, nullptr, nullptr);
        found = Qv_ColorProfileIF::dataA2BxCurve(m_unedited, Qv_ColorProfileIF::tagA2B0, &m_curveCount,
                                                 &m_entryCount, &m_bitsPerEntry, &swapped, &unedited, nullptr,
                                                 nullptr);
    }
    if (!found)
        return false;
    if (curve)
        m_curveAt = static_cast<const char*>(curve) - m_profile.constData();
    if (unedited)
        m_uneditedAt = static_cast<const char*>(unedited) - m_unedited.constData();
    // The profile layer hands out the values as they lie in the file: a big-endian ("MM")
    // profile holds big-endian floats.
    bool big = false;
    m_bigEndian = m_isDCP && Qv_ColorProfileIF::isDcpHeader(m_unedited, &big) && big;
    return true;
}

float Qv_Tarvik_EditProfileDialog::readFloat(const QByteArray& bytes, qint64 at) const
{
    quint32 raw = 0;
    std::memcpy(&raw, bytes.constData() + at, sizeof raw);
    raw = m_bigEndian ? qFromBigEndian(raw) : qFromLittleEndian(raw);
    float value = 0.0f;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

void Qv_Tarvik_EditProfileDialog::writeFloat(QByteArray& bytes, qint64 at, float value) const
{
    quint32 raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    raw = m_bigEndian ? qToBigEndian(raw) : qToLittleEndian(raw);
    std::memcpy(bytes.data() + at, &raw, sizeof raw);
}

void Qv_Tarvik_EditProfileDialog::initialize()
{
    aaAaa::aaSpline rgb;
    rgb.name = "RGB";
    rgb.clamp = true;
    rgb.minX = 0.0f;
    rgb.maxX = 255.0f;
    rgb.minY = 0.0f;
    rgb.maxY = 255.0f;
    m_splines.clear();
    m_splines.push_back(rgb);
    setupSplines();
    slotReset(true);
}

void Qv_Tarvik_EditProfileDialog::setupSplines()
{
    m_ui->comboBox_item->clear();
    for (const aaAaa::aaSpline& s : m_splines)
        m_ui->comboBox_item->addItem(QString::fromLatin1(s.name.c_str()));
    if (!m_splines.empty())
        m_splineWidget->setAE(&m_splines.front());
}

void Qv_Tarvik_EditProfileDialog::fillCurveComboBox()
{
    m_ui->ged_menuCurve_PBN->clear();
    const QString folder = Qv_Tarvik_ApplicationPaths::curvesDirPath();
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList(QStringList{QStringLiteral("*.curv")}, QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        m_ui->ged_menuCurve_PBN->addItem(name, folder + QLatin1Char('/') + name);
}

void Qv_Tarvik_EditProfileDialog::slotReset(bool resetAll)
{
    const std::vector<aaAaa::aaPoint> reset{{0.0f, 0.0f}, {128.0f, 128.0f}, {255.0f, 255.0f}};
    // A new curve: a note on the click before no longer applies.
    m_editNote.clear();
    showNotes();
    if (resetAll) {
        for (aaAaa::aaSpline& s : m_splines)
            s.points = reset;
    } else {
        const int index = m_ui->comboBox_item->currentIndex();
        if (index >= 0 && std::size_t(index) < m_splines.size())
            m_splines[std::size_t(index)].points = reset;
    }
    emit signalSplineChanged();
}

void Qv_Tarvik_EditProfileDialog::slotReset()
{
    slotReset(false);
}

void Qv_Tarvik_EditProfileDialog::slotCurveSelectChanged(int index)
{
    if (index != -1 && std::size_t(index) < m_splines.size())
        m_splineWidget->setAE(&m_splines[std::size_t(index)]);
}

void Qv_Tarvik_EditProfileDialog::slotDisplayCurrentValue(float t, float v)
{
    m_ui->lineEdit_input->setText(readoutText(t));
    m_ui->lineEdit_output->setText(readoutText(v));
}

void Qv_Tarvik_EditProfileDialog::showNotes()
{
    QStringList notes;
    if (!m_editNote.isEmpty())
        notes << m_editNote;
    if (!m_curveNote.isEmpty())
        notes << m_curveNote;
    m_ui->label_note->setText(notes.join(QLatin1Char('\n')));
}

void Qv_Tarvik_EditProfileDialog::slotSplineChanged()
{
    if (m_splines.empty())
        return;
    aaAaa::aaCubicSpline curve(m_splines.front());
    // A curve without a value (points on one x) would leave the tone curve as it was while the
    // editor shows another: nothing is rewritten and nothing reported as changed, and the
    // window says so for as long as the curve stays so.
    const QString curveNote =
        curve.isUsable()
            ? QString()
            : tr("These points make no curve (fewer than two, or not in order of increasing x): the picture "
                 "keeps its tone curve from before.",
                 "Note in the curve editor");
    if (curveNote != m_curveNote) {
        m_curveNote = curveNote;
        showNotes();
    }
    if (!curve.isUsable()) {
        qWarning() << "The edited curve has no value; the tone curve is left as it was";
        return;
    }

    if (m_entryCount <= 0 || m_curveAt < 0 || m_uneditedAt < 0)
        return;
    if (m_curveCount != 1 || m_bitsPerEntry != 32)
        return;
    const qint64 length = qint64(m_entryCount) * 8;
    if (m_curveAt + length > m_profile.size() || m_uneditedAt + length > m_unedited.size())
        return;
    for (int i = 0; i < m_entryCount; ++i) {
        const double x = readFloat(m_unedited, m_uneditedAt + qint64(i) * 8);
        const double y = readFloat(m_unedited, m_uneditedAt + qint64(i) * 8 + 4);
        double at = 255.0 * x;
        double value = 0.0;
        if (!curve.getValue(at, value, true))
            return;
        // The edited curve is the unedited one times the spline's gain S(255 x) / (255 x), so
        // the reset spline gives the curve back as it was. At x = 0 there is no gain; the
        // spline's lift S(0) is added instead.
        double edited = 0.0;
        if (x == 0.0)
            edited = y + value / 255.0;
        else
            edited = y * value / (255.0 * x);
        if (!(edited <= 1.0))
            edited = 1.0;
        else if (edited < 0.0)
            edited = 0.0;
        writeFloat(m_profile, m_curveAt + qint64(i) * 8 + 4, float(edited));
    }
    emit signalChanged();
}

void Qv_Tarvik_EditProfileDialog::accept()
{
    const QString caption = m_isDCP ? tr("Save DCP Profile", "Save dialog caption")
                                    : tr("Save ICC Profile", "Save dialog caption");
    const QString folder = m_isDCP ? Qv_ColorProfileDCPIF::dcpProfileBasePath()
                                   : Qv_ColorProfileIF::profileBasePath(Qv_ColorProfileIF::domainUser);
    // The program takes a camera profile by its lower-case suffix alone.
    using Qv_Tarvik_SaveFileDialog::SuffixCase;
    const QString name = Qv_Tarvik_SaveFileDialog::choosePath(
        this, caption, folder, QString(),
        m_isDCP ? QStringList{QStringLiteral("dcp")} : QStringList{QStringLiteral("icc"), QStringLiteral("icm")},
        Qv_Tarvik_SaveFileDialog::Prepare(), m_isDCP ? SuffixCase::AsKind : SuffixCase::AsTyped);
    if (name.isEmpty())
        return;

    const QFileInfo info(name);
    Qv_ColorProfileIF::setDescription(m_profile, info.completeBaseName());
    // A longer name may have grown the bytes; find the curve again so that later edits (after a
    // failed save) still reach it.
    if (m_isDCP) {
        void* curve = nullptr;
        if (Qv_ColorProfileIF::dataDCPCurve(m_profile, nullptr, nullptr, nullptr, nullptr, &curve, nullptr, nullptr))
            m_curveAt = static_cast<const char*>(curve) - m_profile.constData();
    }

    // A big-endian profile of an earlier version of this program is saved with the standard
    // magic: other readers refuse the older one.
    if (m_isDCP)
        Qv_ColorProfileIF::setStandardDcpMagic(m_profile);
    QString why;
    const bool saved = Qv_SaveFile::write(name, m_profile, &why);
    if (saved) {
        m_profilePath = name;
        QDialog::accept();
        return;
    }

    QString text;
    if (why.isEmpty())
        text = m_isDCP ? tr("Could not save DCP profile '%1'!", "Error message dialog text")
                       : tr("Could not save ICC profile '%1'!", "Error message dialog text");
    else
        text = m_isDCP ? tr("Could not save DCP profile '%1': %2", "Error message dialog text")
                       : tr("Could not save ICC profile '%1': %2", "Error message dialog text");
    showFailure(why.isEmpty() ? text.arg(info.fileName()) : text.arg(info.fileName(), why));
}

void Qv_Tarvik_EditProfileDialog::showFailure(const QString& text)
{
    // Shown without waiting; modal itself, so that it can be answered while the editor runs.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Error", "Error message dialog title"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Qv_Tarvik_EditProfileDialog::on_ged_saveCurve_PBN_clicked()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::curvesDirPath();
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkpath(folder); // a fresh home has none of the folders above it either
    const QString name = Qv_Tarvik_SaveFileDialog::choosePath(
        this, QCoreApplication::translate("QDialog", "Save Curve as", "Save dialog caption"), folder, QString(),
        QStringList{QStringLiteral("curv")});
    if (!name.isEmpty()) {
        QString why;
        if (!Qv_Tarvik_CurveFile::write(name, m_splines, &why)) {
            qDebug() << "Error, cannot create curve file";
            const QString file = QFileInfo(name).fileName();
            showFailure(why.isEmpty()
                                ? tr("Could not save curve file '%1'!", "Error message dialog text").arg(file)
                                : tr("Could not save curve file '%1': %2", "Error message dialog text").arg(file, why));
            return;
        }
    }
    fillCurveComboBox();
}

void Qv_Tarvik_EditProfileDialog::on_ged_loadCurve_PBN_clicked()
{
    const QString path = m_ui->ged_menuCurve_PBN->currentData().toString();
    if (path.isEmpty())
        return;
    QByteArray text;
    QString why;
    // Read onto copies: a file that cannot be used as written changes no curve, so that the
    // editor, the picture and a profile saved afterwards go on agreeing.
    std::vector<aaAaa::aaSpline> read = m_splines;
    if (!Qv_Tarvik_CurveFile::readText(path, &text, &why) || !Qv_Tarvik_CurveFile::parse(text, read, &why) ||
        !withinEditorBox(read, &why)) {
        showFailure(tr("Could not load curve file '%1': %2", "Error message dialog text")
                        .arg(QFileInfo(path).fileName(), why));
        return;
    }
    // In place: the drawing area holds the address of the curve it shows.
    for (std::size_t i = 0; i < m_splines.size(); ++i)
        m_splines[i] = read[i];
    m_editNote.clear();
    showNotes();
    emit signalSplineChanged();
}

bool Qv_Tarvik_EditProfileDialog::withinEditorBox(const std::vector<aaAaa::aaSpline>& splines,
                                                  QString* why) const
{
    // The tone curve is rewritten over 0..255 in and out; a curve file may draw its box smaller,
    // never larger.
    for (const aaAaa::aaSpline& s : splines) {
        if (s.minX < 0.0f || s.minY < 0.0f || s.maxX > 255.0f || s.maxY > 255.0f) {
            *why =
                tr("the bounds of curve %1 reach beyond 0 to 255", "Reason a curve file could not be loaded")
                    .arg(QString::fromLatin1(s.name.c_str()));
            return false;
        }
    }
    return true;
}

void Qv_Tarvik_EditProfileDialog::on_ged_menuCurve_PBN_activated(QString) {}

void Qv_Tarvik_EditProfileDialog::on_ged_deleteCurve_PBN_clicked()
{
    const QString path = m_ui->ged_menuCurve_PBN->currentData().toString();
    if (path.isEmpty())
        return;
    const QString file = QFileInfo(path).fileName();
    QMessageBox question(QMessageBox::Question, tr("Delete Curve", "Question dialog title"),
                         tr("Do you want to delete the curve file '%1'?", "Question dialog text").arg(file),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The name as listed, never a link's target: unlink removes a link itself.
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        fillCurveComboBox();
        showFailure(tr("Could not delete curve file '%1': %2", "Error message dialog text")
                        .arg(file, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    fillCurveComboBox();
}

/*
 * Builds and fills a readout panel laid out as columns in one grid: position, a spectrum plot, the
 * original channels with their Lab, the working-space RGB with Lab and ∆E, the output channels
 * with Lab and ∆E, and a typed Lab reference with its ∆E. setImagePixel takes values in the shape
 * the readout model's imagePixel signal carries them and turns them into text: channel fractions
 * become 0–255 or percentages, Lab passes through, and unavailable values blank or hide their
 * rows. The setAllow… flags only ever hide; each readout then decides what shows within them.
 * Typed reference values are checked on each edit and sent on as customLabEdited.
 */
#include "app/densitometer/Qv_Tarvik_DensitometerWidget.h"

#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_SpectrumWidget.h"
#include "app/core/TypedNumbers.h"
#include "app/pipeline/Qv_Tarvik_SpaceNumbers.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace {

using namespace Qv_Tarvik_SpaceNumbers;

// Component i (0 L*, 1 a*, 2 b*) of CIELab channel values, decoded as the readout model does.
double labComponent(const QVector<double>& pixel, int i)
{
    // Going through the model keeps panel and model decoding alike; with the ICC encoding in the
    // model's header, {0.5, 0.5, 0.5} gives L* 50 and a* = 0.5 × 255 − 128 = −0.5.
    const Qv_ColorimetryIF::LabColor lab = Qv_Tarvik_Densitometer::labFromPixel(pixel);
    return i == 0 ? lab.L : i == 1 ? lab.a : lab.b;
}

// One fixed decimal; QString::number ignores the locale, so the separator is always a point.
QString number(double v)
{
    // A value that rounds to zero shows without a sign: "-0.0" would read as a measured
    // negative value.
    QString text = QString::number(v, 'f', 1);
    // For example −0.04 formats as "-0.0" and is shown as "0.0".
    if (text == QLatin1String("-0.0"))
        text.remove(0, 1);
    return text;
}

bool available(const Qv_ColorimetryIF::LabColor& lab)
{
    return Qv_ColorimetryIF::hasLab(lab);
}

} // namespace

// The widgets of the panel, by their form names.
struct Qv_Tarvik_DensitometerWidget::Form
{
    // Every pointer is a child of the panel, so Qt deletes the widgets; only the Form itself is
    // deleted by the destructor.
    QGridLayout* gridLayout = nullptr;
    QLabel *lblPosition, *lblPosX, *stxPosX, *lblPosY, *stxPosY;
    QFrame* sepPosOrg;
    QLabel* lblSpectrum;
    Qv_Tarvik_SpectrumWidget* wgtSpectrum;
    QLabel* lblOriginal;
    QFrame* sepOrgLab;
    QLabel *lblOrgL, *lblOrgA, *lblOrgB, *stxOrgL, *stxOrgA, *stxOrgB;
    QFrame* sepOrgWrk;
    QLabel* lblWork;
    QFrame* sepWrkLab;
    QLabel *lblWrkL, *lblWrkA, *lblWrkB, *stxWrkL, *stxWrkA, *stxWrkB, *lblWrkDE, *stxWrkDE;
    QFrame* sepWrkOut;
    QLabel* lblOutput;
    QFrame* sepOutLab;
    QLabel *lblOutL, *lblOutA, *lblOutB, *stxOutL, *stxOutA, *stxOutB, *lblOutDE, *stxOutDE;
    QFrame* sepOutCmp;
    QLabel *lblCustom, *lblCmpDE, *stxCmpDE;
    QLabel* stxRefusal;
    QLabel* stxCmpProblem;
    // Kept so retranslateUi can blank every readout at once.
    QList<QLabel*> values; // every stx label of a readout
};

// Grid columns: 0–1 position, 3 spectrum, 4–5 original channels, 7–8 original Lab, 10–11 work,
// 13–14 work Lab, 16–17 output channels, 19–20 output Lab, 22–23 reference, with separators in 2,
// 6, 9, 12, 15, 18 and 21. Channel rows are 1–8, ∆E sits in row 4, and rows 9 and 10 hold the two
// messages.
Qv_Tarvik_DensitometerWidget::Qv_Tarvik_DensitometerWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Form), _originalColorSpace(kNone), _outputColorSpace(kNone)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Qv_Tarvik_DensitometerWidget"));
    resize(741, 144);
    Form& f = *ui;
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setSpacing(0);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);

    QFont bold = font();
    bold.setWeight(75);
    // Spans default to one cell; headings pass wider ones, e.g. five columns for a column heading.
    auto caption = [&](const char* name, int row, int column, int rowSpan = 1, int columnSpan = 1) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText); // channel names can come from the image file
        f.gridLayout->addWidget(l, row, column, rowSpan, columnSpan);
        return l;
    };
    // Fixed width and right alignment keep numbers of differing length lined up in their column.
    auto value = [&](const char* name, int row, int column) {
        auto* l = caption(name, row, column);
        l->setFixedWidth(50);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f.values << l;
        return l;
    };
    // A sunken vertical line in one column, spanning rowSpan rows from row.
    auto separator = [&](const char* name, int row, int column, int rowSpan) {
        auto* s = new QFrame(this);
        s->setObjectName(QLatin1String(name));
        s->setFrameShape(QFrame::VLine);
        s->setFrameShadow(QFrame::Sunken);
        s->setMinimumWidth(12);
        f.gridLayout->addWidget(s, row, column, rowSpan, 1);
        return s;
    };

    f.lblPosition = caption("lblPosition", 0, 0, 1, 2);
    f.lblPosition->setFixedWidth(60);
    f.lblPosX = caption("lblPosX", 1, 0);
    f.stxPosX = value("stxPosX", 1, 1);
    f.lblPosY = caption("lblPosY", 2, 0);
    f.stxPosY = value("stxPosY", 2, 1);
    f.sepPosOrg = separator("sepPosOrg", 0, 2, 4);

    f.lblSpectrum = caption("lblSpectrum", 0, 3);
    f.wgtSpectrum = new Qv_Tarvik_SpectrumWidget(this);
    f.wgtSpectrum->setObjectName(QStringLiteral("wgtSpectrum"));
    f.wgtSpectrum->setMinimumWidth(100);
    f.gridLayout->addWidget(f.wgtSpectrum, 1, 3, 3, 1);

    f.lblOriginal = caption("lblOriginal", 0, 4, 1, 5);
    for (int i = 0; i < 8; ++i) {
        // Names are numbered from 01 with two digits, e.g. i = 0 gives "lblOrg01" and "stxOrg01".
        orgLabels[i] = caption(qPrintable(QStringLiteral("lblOrg%1").arg(i + 1, 2, 10, QLatin1Char('0'))), i + 1, 4);
        orgValues[i] = value(qPrintable(QStringLiteral("stxOrg%1").arg(i + 1, 2, 10, QLatin1Char('0'))), i + 1, 5);
    }
    f.sepOrgLab = separator("sepOrgLab", 1, 6, 3);
    f.lblOrgL = caption("lblOrgL", 1, 7);
    f.lblOrgA = caption("lblOrgA", 2, 7);
    f.lblOrgB = caption("lblOrgB", 3, 7);
    f.stxOrgL = value("stxOrgL", 1, 8);
    f.stxOrgA = value("stxOrgA", 2, 8);
    f.stxOrgB = value("stxOrgB", 3, 8);
    f.sepOrgWrk = separator("sepOrgWrk", 0, 9, 4);

    f.lblWork = caption("lblWork", 0, 10, 1, 5);
    for (int i = 0; i < 3; ++i) {
        // Unlike the channel rows, these are numbered from 0 with no padding: "lblWrk0" to
        // "lblWrk2".
        wrkLabels[i] = caption(qPrintable(QStringLiteral("lblWrk%1").arg(i)), i + 1, 10);
        wrkValues[i] = value(qPrintable(QStringLiteral("stxWrk%1").arg(i)), i + 1, 11);
    }
    f.sepWrkLab = separator("sepWrkLab", 1, 12, 3);
    f.lblWrkL = caption("lblWrkL", 1, 13);
    f.lblWrkA = caption("lblWrkA", 2, 13);
    f.lblWrkB = caption("lblWrkB", 3, 13);
    f.stxWrkL = value("stxWrkL", 1, 14);
    f.stxWrkA = value("stxWrkA", 2, 14);
    f.stxWrkB = value("stxWrkB", 3, 14);
    f.lblWrkDE = caption("lblWrkDE", 4, 13);
    f.stxWrkDE = value("stxWrkDE", 4, 14);
    f.sepWrkOut = separator("sepWrkOut", 0, 15, 4);

    f.lblOutput = caption("lblOutput", 0, 16, 1, 5);
    for (int i = 0; i < 8; ++i) {
        outLabels[i] = caption(qPrintable(QStringLiteral("lblOut%1").arg(i + 1, 2, 10, QLatin1Char('0'))), i + 1, 16);
        outValues[i] = value(qPrintable(QStringLiteral("stxOut%1").arg(i + 1, 2, 10, QLatin1Char('0'))), i + 1, 17);
    }
    f.sepOutLab = separator("sepOutLab", 1, 18, 3);
    f.lblOutL = caption("lblOutL", 1, 19);
    f.lblOutA = caption("lblOutA", 2, 19);
    f.lblOutB = caption("lblOutB", 3, 19);
    f.stxOutL = value("stxOutL", 1, 20);
    f.stxOutA = value("stxOutA", 2, 20);
    f.stxOutB = value("stxOutB", 3, 20);
    f.lblOutDE = caption("lblOutDE", 4, 19);
    f.stxOutDE = value("stxOutDE", 4, 20);
    f.sepOutCmp = separator("sepOutCmp", 0, 21, 4);

    f.lblCustom = caption("lblCustom", 0, 22, 1, 2);
    const char* cmpNames[3] = {"lblCmpL", "lblCmpA", "lblCmpB"};
    const char* editNames[3] = {"ledCmpL", "ledCmpA", "ledCmpB"};
    for (int i = 0; i < 3; ++i) {
        cmpLabels[i] = caption(cmpNames[i], i + 1, 22);
        cmpEdits[i] = new QLineEdit(this);
        cmpEdits[i]->setObjectName(QLatin1String(editNames[i]));
        cmpEdits[i]->setFixedSize(50, 16);
        cmpEdits[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f.gridLayout->addWidget(cmpEdits[i], i + 1, 23);
        // textEdited fires only for the user's typing, not for setText, so filling the boxes from
        // code sends no reference.
        connect(cmpEdits[i], &QLineEdit::textEdited, this, &Qv_Tarvik_DensitometerWidget::catchCustomLabEdited);
    }
    f.lblCmpDE = caption("lblCmpDE", 4, 22);
    f.stxCmpDE = value("stxCmpDE", 4, 23);
    for (QLabel* l : {f.lblWrkDE, f.stxWrkDE, f.lblOutDE, f.stxOutDE, f.lblCmpDE, f.stxCmpDE})
        l->setFont(bold);
    // Below the columns, over their whole width: why they hold no reading.
    f.stxRefusal = caption("stxRefusal", 9, 0, 1, 24);
    f.stxRefusal->setWordWrap(true);
    f.stxRefusal->hide();
    // Below them: why a typed reference is not taken.
    f.stxCmpProblem = caption("stxCmpProblem", 10, 0, 1, 24);
    f.stxCmpProblem->setWordWrap(true);
    f.stxCmpProblem->hide();

    // Gives every caption its generic text first; the space set just below then replaces the first
    // three original captions with R, G, B.
    retranslateUi();

    setOriginalColorSpace(kRGB);
    setVisibleOriginalChannels(3);
    setVisibleWorkColumn(false, false);
    f.lblWrkDE->hide();
    f.stxWrkDE->hide();
    setVisibleOutputColumn(false, false);
    setOutputLabVisible(false);
    f.lblOutDE->hide();
    f.stxOutDE->hide();
    setVisibleCustomColumn(false);
}

Qv_Tarvik_DensitometerWidget::~Qv_Tarvik_DensitometerWidget()
{
    delete ui;
}

// An empty reason hides the line, so it takes no room while readings are available.
void Qv_Tarvik_DensitometerWidget::setRefusal(const QString& reason)
{
    ui->stxRefusal->setText(reason);
    ui->stxRefusal->setVisible(!reason.isEmpty());
}

QString Qv_Tarvik_DensitometerWidget::refusal() const
{
    return ui->stxRefusal->text();
}

// Resets captions to their generic texts and blanks every value label, so no number stays under a
// caption it no longer belongs to.
void Qv_Tarvik_DensitometerWidget::retranslateUi()
{
    Form& f = *ui;
    f.lblPosition->setText(tr("Position"));
    f.lblPosX->setText(tr("x:"));
    f.lblPosY->setText(tr("y:"));
    f.lblSpectrum->setText(tr("Spectrum"));
    f.lblOriginal->setText(tr("Original"));
    f.lblWork->setText(tr("Work"));
    f.lblOutput->setText(tr("Output"));
    f.lblCustom->setText(tr("Custom"));
    for (int i = 0; i < 8; ++i) {
        orgLabels[i]->setText(tr("Ch%1:").arg(i + 1));
        outLabels[i]->setText(tr("Ch%1:").arg(i + 1));
    }
    const QString rgb[3] = {tr("R:"), tr("G:"), tr("B:")};
    const QString lab[3] = {tr("L*:"), tr("a*:"), tr("b*:")};
    for (int i = 0; i < 3; ++i) {
        wrkLabels[i]->setText(rgb[i]);
        cmpLabels[i]->setText(lab[i]);
    }
    for (QLabel* l : {f.lblOrgL, f.lblWrkL, f.lblOutL})
        l->setText(lab[0]);
    for (QLabel* l : {f.lblOrgA, f.lblWrkA, f.lblOutA})
        l->setText(lab[1]);
    for (QLabel* l : {f.lblOrgB, f.lblWrkB, f.lblOutB})
        l->setText(lab[2]);
    for (QLabel* l : {f.lblWrkDE, f.lblOutDE, f.lblCmpDE})
        l->setText(tr("∆E:"));
    for (QLabel* l : qAsConst(f.values))
        l->clear();
}

// All three boxes must read as numbers or nothing is written and false is returned; a null output
// pointer skips that component.
bool Qv_Tarvik_DensitometerWidget::getCustomLab(double* L, double* a, double* b) const
{
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
        if (!TypedNumbers::read(cmpEdits[i]->text(), values[i]))
            return false;
    double* outputs[3] = {L, a, b};
    for (int i = 0; i < 3; ++i)
        if (outputs[i])
            *outputs[i] = values[i];
    return true;
}

QString Qv_Tarvik_DensitometerWidget::customLabProblem() const
{
    return ui->stxCmpProblem->text();
}

// Runs on every keystroke. It rebuilds the whole message from all three boxes, so a fault in one
// box disappears from the message as soon as that box is corrected.
void Qv_Tarvik_DensitometerWidget::catchCustomLabEdited()
{
    // A box not yet filled is no fault; one that holds what is no number is said, as the ∆E
    // it leaves out would otherwise read as no reference at all.
    const char* const components[3] = {"L*", "a*", "b*"};
    QStringList problems;
    for (int i = 0; i < 3; ++i) {
        const QString text = cmpEdits[i]->text().trimmed();
        double value = 0.0;
        if (text.isEmpty() || TypedNumbers::read(text, value))
            continue;
        // The whole text is in the box itself.
        const QString shown = text.size() > 24 ? text.left(23) + QChar(0x2026) : text;
        problems << tr("Reference %1: \"%2\" is not a number (type it as %3, for example).")
                        .arg(QLatin1String(components[i]), shown, QLocale().toString(74.8, 'f', 1));
    }
    ui->stxCmpProblem->setText(problems.join(QLatin1Char('\n')));
    ui->stxCmpProblem->setVisible(!problems.isEmpty());
    double L = 0, a = 0, b = 0;
    // Any empty or unreadable box sends noLab, which the model's setCustomLab takes as no
    // reference.
    if (getCustomLab(&L, &a, &b))
        emit customLabEdited(L, a, b);
    else
        emit customLabEdited(Qv_ColorimetryIF::noLab.L, Qv_ColorimetryIF::noLab.a, Qv_ColorimetryIF::noLab.b);
}

void Qv_Tarvik_DensitometerWidget::setVisibleOriginalColumn(bool isVisible)
{
    ui->lblOriginal->setVisible(isVisible);
    for (int i = 0; i < 8; ++i) {
        // Only the first _visibleOriginalChannels rows show, e.g. three of the eight for RGB.
        const bool show = isVisible && i < _visibleOriginalChannels;
        orgLabels[i]->setVisible(show);
        orgValues[i]->setVisible(show);
    }
}

void Qv_Tarvik_DensitometerWidget::setVisibleOriginalChannels(int channels)
{
    // No channels, as in a readout with an empty pixel, keeps three rows; more than eight rows do
    // not exist.
    if (channels == 0)
        channels = 3;
    if (channels > 8)
        channels = 8;
    // Negative counts are ignored. An unchanged count returns before touching visibility, so rows
    // hidden by other means stay hidden.
    if (channels < 0 || channels == _visibleOriginalChannels)
        return;
    _visibleOriginalChannels = channels;
    // A spectral image shows its plot in place of the rows.
    const bool rows = _originalColorSpace != kNAME;
    for (int i = 0; i < 8; ++i) {
        orgLabels[i]->setVisible(rows && i < channels);
        orgValues[i]->setVisible(rows && i < channels);
    }
}

void Qv_Tarvik_DensitometerWidget::setOriginalLabVisible(bool isVisible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sepOrgLab, ui->lblOrgL, ui->lblOrgA, ui->lblOrgB,
                                                      ui->stxOrgL, ui->stxOrgA, ui->stxOrgB})
        w->setVisible(isVisible);
}

void Qv_Tarvik_DensitometerWidget::setWorkLabVisible(bool isVisible)
{
    // The work ∆E belongs to this group and hides with the work Lab.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sepWrkLab, ui->lblWrkL, ui->lblWrkA, ui->lblWrkB,
                                                      ui->stxWrkL, ui->stxWrkA, ui->stxWrkB, ui->lblWrkDE,
                                                      ui->stxWrkDE})
        w->setVisible(isVisible);
}

// The separator and ∆E are not part of this group: the separator follows the output channels and
// the ∆E follows setOutputDeltaE.
void Qv_Tarvik_DensitometerWidget::setOutputLabVisible(bool isVisible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblOutL, ui->lblOutA, ui->lblOutB, ui->stxOutL,
                                                      ui->stxOutA, ui->stxOutB})
        w->setVisible(isVisible);
}

void Qv_Tarvik_DensitometerWidget::setVisibleWorkColumn(bool channels, bool lab)
{
    // Heading and separator show when either part of the column has something to show.
    ui->sepOrgWrk->setVisible(channels || lab);
    ui->lblWork->setVisible(channels || lab);
    for (int i = 0; i < 3; ++i) {
        wrkLabels[i]->setVisible(channels);
        wrkValues[i]->setVisible(channels);
    }
    setWorkLabVisible(lab);
}

void Qv_Tarvik_DensitometerWidget::setVisibleOutputColumn(bool channels, bool lab)
{
    ui->sepWrkOut->setVisible(channels || lab);
    ui->lblOutput->setVisible(channels || lab);
    setVisibleOutputChs(channels);
    setOutputLabVisible(lab);
    // Showing Lab does not show the ∆E; only a readout with a non-negative ∆E does that.
    if (!lab) {
        ui->lblOutDE->hide();
        ui->stxOutDE->hide();
    }
}

void Qv_Tarvik_DensitometerWidget::setVisibleOutputChs(bool isVisible)
{
    for (int i = 0; i < 8; ++i) {
        // Rows beyond the last readout's channel count stay hidden even when channels are allowed.
        const bool show = isVisible && _allowOutputChs && i < _visibleOutputChannels;
        outLabels[i]->setVisible(show);
        outValues[i]->setVisible(show);
    }
    ui->sepOutLab->setVisible(isVisible);
}

void Qv_Tarvik_DensitometerWidget::setVisibleCustomColumn(bool isVisible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sepOutCmp, ui->lblCustom, ui->lblCmpDE, ui->stxCmpDE})
        w->setVisible(isVisible);
    for (int i = 0; i < 3; ++i) {
        cmpLabels[i]->setVisible(isVisible);
        cmpEdits[i]->setVisible(isVisible);
    }
}

// Disallowing hides at once; allowing shows nothing until a readout finds a value to show.
void Qv_Tarvik_DensitometerWidget::setAllowOriginalLab(bool allow)
{
    if (allow == _allowOriginalLab)
        return;
    _allowOriginalLab = allow;
    if (!allow)
        setOriginalLabVisible(false);
}

void Qv_Tarvik_DensitometerWidget::setAllowWorkLab(bool allow)
{
    if (allow == _allowWorkLab)
        return;
    _allowWorkLab = allow;
    if (!allow)
        setWorkLabVisible(false);
}

void Qv_Tarvik_DensitometerWidget::setAllowOutputChs(bool allow)
{
    if (allow == _allowOutputChs)
        return;
    _allowOutputChs = allow;
    // Resetting the count to 0 makes the next readout's count differ again, so its rows are
    // recomputed once channels are allowed back.
    if (!allow && _visibleOutputChannels != 0) {
        _visibleOutputChannels = 0;
        for (int i = 0; i < 8; ++i) {
            outLabels[i]->hide();
            outValues[i]->hide();
        }
    }
}

void Qv_Tarvik_DensitometerWidget::updateOriginalLabel(int i)
{
    if (i < 0 || i > 7)
        return;
    const QString name = _originalChannelNames.value(i);
    // The file's name for this index when it has one, else a number; with names {"Cyan",
    // "Magenta"}, row 1 reads "Magenta:" and row 2 "Ch3:".
    orgLabels[i]->setText(name.isEmpty() ? tr("Ch%1:", "component of multi channel original color").arg(i + 1)
                                         : tr("%1:", "named component of multi channel original color").arg(name));
}

void Qv_Tarvik_DensitometerWidget::updateOutputLabel(int i)
{
    if (i < 0 || i > 7)
        return;
    outLabels[i]->setText(tr("Ch%1:", "component of multi channel output color").arg(i + 1));
}

namespace {
// The captions a colour space names for its first rows; empty for spaces of numbered channels.
QStringList namedCaptions(int space, bool output)
{
    struct Caption
    {
        const char* text;
        const char* comment;
    };
    static const Caption rgb[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "R:", "component of RGB"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "G:", "component of RGB"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "B:", "component of RGB"),
    };
    static const Caption cmy[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "C:", "component of CMY"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "M:", "component of CMY"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "Y:", "component of CMY"),
    };
    static const Caption cmyk[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "C:", "component of CMYK"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "M:", "component of CMYK"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "Y:", "component of CMYK"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "K:", "component of CMYK"),
    };
    static const Caption lab[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "L*:", "component of L*a*b*"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "a*:", "component of L*a*b*"),
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "b*:", "component of L*a*b*"),
    };
    static const Caption gray[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "K:", "component of GrayScale"),
    };
    static const Caption oneColour[] = {
        QT_TRANSLATE_NOOP3("Qv_Tarvik_DensitometerWidget", "Gr:", "component of GrayScale"),
    };
    auto translated = [](const auto& captions) {
        QStringList texts;
        for (const Caption& c : captions)
            texts << Qv_Tarvik_DensitometerWidget::tr(c.text, c.comment);
        return texts;
    };
    switch (space) {
    case kRGB:
        return translated(rgb);
    case kCMY:
        return translated(cmy);
    case kCMYK:
        return translated(cmyk);
    case kLab:
        return translated(lab);
    case kGRAY:
        // As output, grey and one-colour spaces show numbered captions, since an empty list leaves
        // every row to updateOutputLabel.
        return output ? QStringList() : translated(gray);
    case k1CLR:
        return output ? QStringList() : translated(oneColour);
    // kNAME and any other space get numbered rows only.
    default:
        return {};
    }
}
} // namespace

void Qv_Tarvik_DensitometerWidget::setOriginalColorSpace(int colorSpace)
{
    // Captions are rebuilt only on a change, so a new space must go through here to relabel the
    // rows.
    if (colorSpace == _originalColorSpace)
        return;
    _originalColorSpace = colorSpace;
    // A spectral original shows its plot in place of the channel rows and their captions.
    const bool spectral = colorSpace == kNAME;
    setVisibleOriginalColumn(!spectral);
    ui->lblSpectrum->setVisible(spectral);
    ui->wgtSpectrum->setVisible(spectral);
    if (!spectral)
        updateOriginalCaptions();
}

void Qv_Tarvik_DensitometerWidget::setOriginalChannelNames(const QStringList& names)
{
    if (names == _originalChannelNames)
        return;
    _originalChannelNames = names;
    // For a spectral original the names are only stored; they apply once a non-spectral space is
    // set.
    if (_originalColorSpace != kNAME)
        updateOriginalCaptions();
}

void Qv_Tarvik_DensitometerWidget::updateOriginalCaptions()
{
    // The colour space's own captions first; the file's channel names, else numbers, for the
    // channels a space does not name.
    const QStringList named = namedCaptions(_originalColorSpace, false);
    // Names are matched to rows by index, so a CMYK file with six channels shows C, M, Y, K, then
    // the file's fifth and sixth names or Ch5 and Ch6.
    for (int i = 0; i < 8; ++i) {
        if (i < named.size())
            orgLabels[i]->setText(named[i]);
        else
            updateOriginalLabel(i);
    }
}

void Qv_Tarvik_DensitometerWidget::setOutputColorSpace(int colorSpace)
{
    if (colorSpace == _outputColorSpace)
        return;
    _outputColorSpace = colorSpace;
    const QStringList named = namedCaptions(colorSpace, true);
    for (int i = 0; i < 8; ++i) {
        if (i < named.size())
            outLabels[i]->setText(named[i]);
        else
            updateOutputLabel(i);
    }
}

void Qv_Tarvik_DensitometerWidget::setWorkDeltaE(double deltaE)
{
    // A negative value means no difference; the label and value then hide, and also while work Lab
    // is not allowed.
    const bool show = deltaE >= 0.0;
    ui->stxWrkDE->setText(show ? number(deltaE) : QString());
    ui->lblWrkDE->setVisible(show && _allowWorkLab);
    ui->stxWrkDE->setVisible(show && _allowWorkLab);
}

void Qv_Tarvik_DensitometerWidget::setOutputDeltaE(double deltaE)
{
    const bool show = deltaE >= 0.0;
    ui->stxOutDE->setText(show ? number(deltaE) : QString());
    ui->lblOutDE->setVisible(show);
    ui->stxOutDE->setVisible(show);
}

void Qv_Tarvik_DensitometerWidget::setCustomDeltaE(double deltaE)
{
    // Unlike the other two, the reference ∆E stays in place and shows "---" when there is no
    // reference.
    ui->stxCmpDE->setText(deltaE >= 0.0 ? number(deltaE) : QStringLiteral("---"));
}

void Qv_Tarvik_DensitometerWidget::setImagePixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel,
                                                 Qv_ColorimetryIF::LabColor orgLab, int workSpace,
                                                 Qv_ColorimetryIF::rgbColor wrkRGB,
                                                 Qv_ColorimetryIF::LabColor wrkLab, int outSpace,
                                                 QVector<double> outPixel, Qv_ColorimetryIF::LabColor outLab)
{
    Form& f = *ui;
    // 1. Position.
    if (imagePos.x() < 0 || imagePos.y() < 0) {
        f.stxPosX->clear();
        f.stxPosY->clear();
    } else {
        f.stxPosX->setText(QString::number(imagePos.x()));
        f.stxPosY->setText(QString::number(imagePos.y()));
    }
    // 2., 3. Original rows and working-space captions. A readout without an original colour
    // space (none yet, or the pointer left the image) keeps the rows and captions of the
    // image's space.
    if (orgSpace != kNone) {
        setVisibleOriginalChannels(orgPixel.size());
        setOriginalColorSpace(orgSpace);
    }
    // Both spaces have three named captions, so indexing 0–2 below is in range.
    const QStringList wrkCaptions = namedCaptions(workSpace == kLab ? kLab : kRGB, false);
    for (int i = 0; i < 3; ++i)
        wrkLabels[i]->setText(wrkCaptions[i]);

    // 4. Original channel values.
    if (orgSpace == kNAME) {
        f.wgtSpectrum->setImagePixel(orgPixel);
        // An all-zero spectrum still goes to the plot but does not replace the last spectrum that
        // had any positive value.
        if (std::any_of(orgPixel.cbegin(), orgPixel.cend(), [](double v) { return v > 0.0; }))
            _lastSpectrum = orgPixel;
    } else {
        for (int i = 0; i < 8; ++i) {
            QString text;
            if (i < orgPixel.size()) {
                const double x = orgPixel[i];
                // Only exactly three values decode as Lab; any other count falls through to the
                // 0–255 scaling.
                if (orgSpace == kLab && orgPixel.size() == 3)
                    text = number(labComponent(orgPixel, i));
                else if (orgSpace == k1CLR)
                    text = i == 0 ? number(x * 100.0) : number(x * 255.0);
                else if (orgSpace == kGRAY)
                    text = i == 0 ? number((1.0 - x) * 100.0) : number(x * 255.0);
                else if (orgSpace == kCMY || orgSpace == kCMYK)
                    text = number(x * 100.0);
                else
                    text = number(x * 255.0);
            }
            orgValues[i]->setText(text);
        }
    }

    // 5. Original Lab.
    const bool showOrgLab = available(orgLab) && _allowOriginalLab;
    f.stxOrgL->setText(showOrgLab ? number(orgLab.L) : QString());
    f.stxOrgA->setText(showOrgLab ? number(orgLab.a) : QString());
    f.stxOrgB->setText(showOrgLab ? number(orgLab.b) : QString());
    setOriginalLabVisible(showOrgLab);

    // 6. Work column.
    const bool rgbAvailable = wrkRGB.r >= 0.0;
    const bool showWrkLab = available(wrkLab) && _allowWorkLab;
    setVisibleWorkColumn(rgbAvailable, showWrkLab);
    for (int i = 0; i < 3; ++i) {
        QString text;
        if (rgbAvailable) {
            // A Lab working space fills the channel rows with the work Lab, even where the
            // separate Lab rows are not allowed.
            if (workSpace == kLab) {
                const double lab[3] = {wrkLab.L, wrkLab.a, wrkLab.b};
                text = number(lab[i]);
            } else {
                const double rgb[3] = {wrkRGB.r, wrkRGB.g, wrkRGB.b};
                text = number(rgb[i] * 255.0);
            }
        }
        wrkValues[i]->setText(text);
    }
    f.stxWrkL->setText(showWrkLab ? number(wrkLab.L) : QString());
    f.stxWrkA->setText(showWrkLab ? number(wrkLab.a) : QString());
    f.stxWrkB->setText(showWrkLab ? number(wrkLab.b) : QString());

    // 7. The Lab the Output column shows: the most processed one this panel may show there.
    Qv_ColorimetryIF::LabColor E = outLab;
    // The fallback only takes a Lab the panel may not show in its own column; e.g. with work Lab
    // disallowed and no output Lab, a work Lab of {50, 0, 0} shows here as 50.0, 0.0, 0.0.
    if (!available(E) && !_allowWorkLab)
        E = wrkLab;
    if (!available(E) && !_allowOriginalLab)
        E = orgLab;
    const bool showE = available(E);

    // 8. Output rows.
    const bool showChannels = !outPixel.isEmpty() && _allowOutputChs;
    // More than eight output channels are cut to the eight rows that exist.
    const int n = std::min(outPixel.size(), 8);
    // The count must be stored before setVisibleOutputColumn, whose setVisibleOutputChs reads it
    // to decide how many rows show.
    if (n != _visibleOutputChannels) {
        _visibleOutputChannels = n;
        for (int i = 0; i < 8; ++i) {
            outLabels[i]->setVisible(_allowOutputChs && i < n);
            outValues[i]->setVisible(_allowOutputChs && i < n);
        }
    }
    // 9., 10. Output captions, visibility and values.
    setOutputColorSpace(outSpace);
    setVisibleOutputColumn(showChannels, showE);
    for (int i = 0; i < 8; ++i) {
        QString text;
        if (i < outPixel.size()) {
            const double x = outPixel[i];
            // CMY and CMYK as percentages (0.4 → 40.0), Lab decoded, everything else on 0–255.
            if (outSpace == kLab && outPixel.size() == 3)
                text = number(labComponent(outPixel, i));
            else if (outSpace == kCMY || outSpace == kCMYK)
                text = number(x * 100.0);
            else
                text = number(x * 255.0);
        }
        outValues[i]->setText(text);
    }
    // 11. Output Lab.
    f.stxOutL->setText(showE ? number(E.L) : QString());
    f.stxOutA->setText(showE ? number(E.a) : QString());
    f.stxOutB->setText(showE ? number(E.b) : QString());
}

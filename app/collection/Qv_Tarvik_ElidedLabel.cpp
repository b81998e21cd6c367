#include "app/collection/Qv_Tarvik_ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

Qv_Tarvik_ElidedLabel::Qv_Tarvik_ElidedLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    // It shows profile descriptions, paths and reasons that come from files: never as markup.
    setTextFormat(Qt::PlainText);
}

Qv_Tarvik_ElidedLabel::~Qv_Tarvik_ElidedLabel() = default;

void Qv_Tarvik_ElidedLabel::setText(const QString& text)
{
    _fullText = text;
    updateElidedText();
}

void Qv_Tarvik_ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    _elideMode = mode;
    updateElidedText();
}

void Qv_Tarvik_ElidedLabel::updateElidedText()
{
    const QString shown = _elideMode == Qt::ElideNone ? _fullText
                                                      : QFontMetrics(font()).elidedText(_fullText, _elideMode, width());
    QLabel::setText(shown);
    // What the ellipsis hides is read on hover. A tooltip set from outside stays; the label's
    // own goes once the whole text fits again.
    if (shown != _fullText) {
        _ownToolTip = _fullText;
        setToolTip(_ownToolTip);
    } else if (!_ownToolTip.isEmpty()) {
        if (toolTip() == _ownToolTip)
            setToolTip(QString());
        _ownToolTip.clear();
    }
}

void Qv_Tarvik_ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateElidedText();
}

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
    if (_elideMode == Qt::ElideNone) {
        QLabel::setText(_fullText);
        return;
    }
    const QFontMetrics metrics(font());
    QLabel::setText(metrics.elidedText(_fullText, _elideMode, width()));
}

void Qv_Tarvik_ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateElidedText();
}

#pragma once

#include <QLabel>
#include <QString>

class QResizeEvent;

// A label that keeps the whole text it was given and shows it shortened with an ellipsis to
// the label's current width; when the label grows, more of the text comes back. While it is
// shortened, its tooltip holds the whole text. With Qt::ElideNone it shows the whole text (to be
// wrapped).
class Qv_Tarvik_ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_ElidedLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ElidedLabel() override;

    // Hides QLabel::setText, which is not virtual: set the text through this type.
    void setText(const QString& text);
    void setElideMode(Qt::TextElideMode mode);

    const QString& fullText() const { return _fullText; }
    Qt::TextElideMode elideMode() const { return _elideMode; }

    // Shortens the full text to the label's whole width. It runs after every text, mode and
    // resize change and at no other time, so a font change alone waits for the next of these.
    void updateElidedText();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Qt::TextElideMode _elideMode = Qt::ElideRight;
    QString _fullText;
    // The tooltip the label gave itself while shortened; empty while it has none of its own.
    QString _ownToolTip;
};

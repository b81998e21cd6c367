#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>

// The label in which an image tab shows its picture. Mouse actions become signals in the
// viewer's own pixel coordinates: the cursor for the readout, a press with its modifiers for
// picking, and the steps of a drag for panning. During a drag the picture is shown moved under
// the mouse, clamped so that the image cannot be pulled past its edges.
class Qv_Tarvik_ImageViewer : public QLabel
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_ImageViewer(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_ImageViewer() override;

    void showImage();
    void showMovedImage(const QPoint& offset);
    void setMouseCursor(Qt::KeyboardModifiers modifiers);
    double devicePixelRatio() const;

    const QImage& image() const { return m_image; }
    // What is shown in place of a picture that could not be made, instead of the request to
    // choose an image; empty for that request.
    void setNoPictureReason(const QString& reason);
    bool isDragging() const { return m_dragging; }

public slots:
    void setImage(QImage image, QRect scaledImageFullRect);
    void catchKeyPress(int key, Qt::KeyboardModifiers modifiers);
    void catchKeyRelease(int key, Qt::KeyboardModifiers modifiers);

signals:
    void mousePos(QPoint pos);
    void pressedPos(QPoint pos, Qt::KeyboardModifiers modifiers);
    void resized(QSize newSize);
    void tracked(QPoint pixelDiff);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QString m_noPictureReason;
    QRect m_scaledImageFullRect;
    bool m_dragging = false;
    bool m_pictureReplaced = false;
    QPoint m_pressPos;
    QPoint m_lastPos;
};

#pragma once
// A canvas: a widget backed by a QImage that redraws itself. Its widget size is its picture
// size; resizing keeps the content at the top left and fills the new area with the ground.
// Snapshots come from the backing image, never from the screen, so hidden canvases work too.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr, QColor ground = Qt::white);

    QColor Ground() const { return ground_; }
    void SetGround(QColor ground);

    // Fills the whole canvas with the ground colour.
    void Clear();
    // Draws a picture with its top left at (x, y); w/h > 0 stretch it. With a transparent
    // colour (0x00BBGGRR) its pixels of that colour leave the canvas as it was.
    void DrawPicture(const QImage& picture, int x, int y, int w = -1, int h = -1,
                     std::optional<int> transparentBgr = std::nullopt);
    // The same from picture bytes; false when they do not decode.
    bool DrawPictureBytes(const QByteArray& bytes, int x, int y, int w = -1, int h = -1,
                          std::optional<int> transparentBgr = std::nullopt);
    void DrawLine(int x1, int y1, int x2, int y2, QColor colour, int width = 1);
    // Text with its top left at (x, y), turned by angleTenths tenths of a degree
    // counter-clockwise (the font escapement convention).
    void DrawText(int x, int y, const QString& text, int angleTenths = 0,
                  const QFont& font = QFont(), QColor colour = Qt::black);
    static int TextWidth(const QString& text, const QFont& font = QFont());

    // Takes the picture as the whole content and the canvas's size; the pixels are shared with
    // the caller's image until either is changed.
    void SetPicture(const QImage& picture);

    // The canvas content as picture bytes (24-bit BMP), kept until the content changes.
    QByteArray Snapshot() const;
    // The snapshots of several canvases, taken side by side on the cores.
    static QList<QByteArray> Snapshots(const QList<const Canvas*>& canvases);
    const QImage& Image() const
    {
        FitImageToWidget();
        return image_;
    }
    // Direct scanline access for fast routines; call Changed() after writing.
    QImage& MutableImage()
    {
        FitImageToWidget();
        snapshot_.clear();
        return image_;
    }
    void Changed();

Q_SIGNALS:
    void mousePressed(Qt::MouseButton button, int x, int y);
    void mouseMoved(Qt::MouseButtons buttons, int x, int y);
    void mouseReleased(Qt::MouseButton button, int x, int y);
    void doubleClicked(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // A hidden widget gets its resize event only when shown, so every use of the image first
    // brings it to the widget's size.
    void FitImageToWidget() const;

    QColor ground_;
    mutable QImage image_;
    mutable QByteArray snapshot_;  // empty until taken, and after every change
};

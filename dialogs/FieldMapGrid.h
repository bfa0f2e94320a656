#pragma once

#include <QHeaderView>
#include <QTableView>

// The column header of the field map: every section shows two bands, the
// account field the column feeds above the column's letter.
class TFieldMapHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TFieldMapHeader(QWidget* parent = nullptr);

    // Paints one header cell split into an upper and a lower band.
    static void PaintBands(QPainter* painter, const QWidget* widget, QStyleOptionHeader option, const QString& upper,
                           const QString& lower);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// The preview grid of the field map. Its headers are the grid's fixed cells:
// field names and letters above, line numbers at the left and "R\C" in the
// corner where the two meet. Reports every mouse-button release over its cells.
class TFieldMapGrid : public QTableView
{
    Q_OBJECT

public:
    static const QString kCornerText;

    explicit TFieldMapGrid(QWidget* parent = nullptr);

signals:
    // Pos is in the coordinates of the grid's cell area (its viewport).
    void MouseUp(Qt::MouseButton Button, QPoint Pos, Qt::KeyboardModifiers Shift);
    // Space, Enter, the Menu key or Shift+F10: the keyboard's way to the
    // current cell's menu.
    void MenuKey();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FCorner = nullptr;
};

#pragma once
// One banner item on the canvas: a styled text field the user types in, drags with
// the mouse, nudges point by point with Alt and the arrow keys, and deletes from its
// context menu ("Delete This Item" first, above a separator). What it does to the
// item goes through the BannerModel; the field only shows it.
//
// Thread-safety: widgets; main thread only.

#include <QPointF>
#include <QTextEdit>
#include <functional>

class BannerModel;
class QMenu;

class BannerItemField final : public QTextEdit {
    Q_OBJECT

public:
    /// `onTypingBegins` runs when the user starts typing in the item.
    BannerItemField(BannerModel& model, int index, std::function<void()> onTypingBegins,
                    QWidget* parent);

    int index() const { return index_; }
    /// Shows the item's text and frame as the model holds them (not while the user is
    /// typing in it).
    void showItem();
    /// Hands the typed text to the model and ends the editing.
    void commitAndEndEditing();
    /// The context menu: "Delete This Item", a separator, then the standard text
    /// entries. The caller owns it.
    QMenu* makeContextMenu();
    /// The item is gone from the model (the fields are being rebuilt): the field no
    /// longer speaks for any item.
    void detach() { detached_ = true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void typed();
    void setHighlighted(bool on);
    void placeFromModel();

    BannerModel& model_;
    const int index_;
    std::function<void()> onTypingBegins_;
    bool detached_ = false;
    bool editing_ = false;
    bool showing_ = false;  // the model's text is being put in: no typing
    QPointF lastPointer_;
};

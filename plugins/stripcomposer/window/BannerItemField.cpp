/*
 * Lets the user edit, drag and nudge one item in place, with the model holding the result. A
 * change the user types goes through typed() to the model as the whole document; showItem() brings
 * the model's text and frame back. Three flags keep the two directions apart: showing_ marks text
 * put in by the code, editing_ keeps unfinished typing from being overwritten, and detached_ cuts
 * off a field whose index no longer holds. Losing focus to anything but a popup ends the editing.
 */
#include "plugins/stripcomposer/window/BannerItemField.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "plugins/stripcomposer/BannerModel.h"

BannerItemField::BannerItemField(BannerModel& model, int index,
                                 std::function<void()> onTypingBegins, QWidget* parent)
    : QTextEdit(parent), model_(model), index_(index), onTypingBegins_(std::move(onTypingBegins)) {
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(true);
    setHighlighted(false);
    connect(this, &QTextEdit::textChanged, this, &BannerItemField::typed);
    showItem();
}

void BannerItemField::setHighlighted(bool on) {
    // Pressed: white with a border, so the user sees what moves; else the banner shows.
    setStyleSheet(on ? QStringLiteral("QTextEdit { background: white; border: 1px solid gray; }")
                     : QStringLiteral("QTextEdit { background: transparent; border: none; }"));
}

void BannerItemField::placeFromModel() {
    const QRectF f = model_.items().at(index_).frame;
    // Model frames count y from the bottom, widgets from the top: on a canvas 60 high, a frame
    // with y 10 and height 20 gets its top at 60 - 10 - 20 = 30.
    const double top = BannerModel::kCanvasHeight - f.y() - f.height();
    setGeometry(QRectF(f.x(), top, f.width(), f.height()).toRect());
}

void BannerItemField::showItem() {
    if (detached_ || index_ >= model_.items().size()) return;
    const BannerItem& item = model_.items().at(index_);
    if (!editing_) {
        showing_ = true;
        styledtext::toDocument(item.text, *document());
        showing_ = false;
    }
    setToolTip(item.toolTip);
    placeFromModel();
}

void BannerItemField::typed() {
    if (showing_ || detached_) return;
    if (!editing_) {
        // Set before setItemText(), so that a showItem() called in answer to it leaves the
        // document and its cursor alone.
        editing_ = true;
        if (onTypingBegins_) onTypingBegins_();
    }
    model_.setItemText(index_, styledtext::fromDocument(*document()));
}

void BannerItemField::commitAndEndEditing() {
    if (detached_) return;
    if (editing_) model_.setItemText(index_, styledtext::fromDocument(*document()));
    // Cleared before showItem(), which refills the document from the model only when no editing is
    // on.
    editing_ = false;
    setHighlighted(false);
    showItem();
}

void BannerItemField::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // Ending the editing for a popup would refill the document and drop the selection that the
    // menu's Cut and Copy need.
    if (detached_ || event->reason() == Qt::PopupFocusReason) return;  // e.g. its own menu
    commitAndEndEditing();
    model_.setShowCoords(false);
}

void BannerItemField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        model_.mouseDown(index_);
        setHighlighted(true);
        // Global, since the field moves along with the drag and positions relative to it would
        // shift too.
        lastPointer_ = event->globalPosition();
    }
    QTextEdit::mousePressEvent(event);
}

void BannerItemField::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    // The step since the last event, with y growing downwards as on screen: going from (100, 50)
    // to (103, 48) passes 3 and -2.
    const QPointF moved = event->globalPosition() - lastPointer_;
    lastPointer_ = event->globalPosition();
    model_.mouseDragged(index_, moved.x(), moved.y());
}

void BannerItemField::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    model_.mouseUp(index_);
    setHighlighted(false);
}

void BannerItemField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt) {
        model_.flagsChanged(index_, true);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Arrows with Alt return before QTextEdit sees them, so the text cursor stays put; other keys
    // go on to the editor.
    if (model_.altKeyDown() || (event->modifiers() & Qt::AltModifier)) {
        switch (event->key()) {
            case Qt::Key_Down:
                model_.moveForward(index_);
                return;
            case Qt::Key_Up:
                model_.moveToBeginningOfParagraph(index_);
                return;
            case Qt::Key_Right:
                model_.moveWordRight(index_);
                return;
            case Qt::Key_Left:
                model_.moveWordLeft(index_);
                return;
            default:
                break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void BannerItemField::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt) {
        model_.flagsChanged(index_, false);
        return;
    }
    QTextEdit::keyReleaseEvent(event);
}

QMenu* BannerItemField::makeContextMenu() {
    QMenu* menu = createStandardContextMenu();
    QAction* first = menu->actions().value(0);
    QAction* remove =
        new QAction(QCoreApplication::translate("StripComposer", "Delete This Item"), menu);
    menu->insertAction(first, remove);
    menu->insertSeparator(first);
    // The lambda holds the model and not the field, which may be gone by the time the queued call
    // runs.
    BannerModel* model = &model_;
    // Queued: the deletion removes this field, whose menu is still closing.
    connect(
        remove, &QAction::triggered, model, [model] { model->deleteObjectBeingEdited(); },
        Qt::QueuedConnection);
    return menu;
}

void BannerItemField::contextMenuEvent(QContextMenuEvent* event) {
    // The delete action names no item; it relies on the one marked here.
    model_.setObjectBeingEdited(index_);
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

/*
 * Shows the model's banner as a background with one child field per item, and sends clicks and
 * drops to the model. Changes come back through the model's signals: a changed list rebuilds the
 * fields, a changed item refreshes its own field, and a new background repaints. Fields know their
 * item by index, so they are replaced whenever the list changes.
 */
#include "plugins/stripcomposer/window/BannerCanvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "plugins/stripcomposer/BannerModel.h"
#include "plugins/stripcomposer/window/BannerItemField.h"

BannerCanvas::BannerCanvas(BannerModel& model, std::function<void()> onTypingBegins,
                           QWidget* parent)
    : QWidget(parent), model_(model), onTypingBegins_(std::move(onTypingBegins)) {
    setFixedSize(static_cast<int>(BannerModel::kCanvasWidth),
                 static_cast<int>(BannerModel::kCanvasHeight));
    setAcceptDrops(true);
    connect(&model_, &BannerModel::itemsChanged, this, &BannerCanvas::rebuildFields);
    connect(&model_, &BannerModel::itemChanged, this, [this](int index) {
        if (BannerItemField* f = field(index)) f->showItem();
    });
    connect(&model_, &BannerModel::backgroundChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &BannerModel::editingWillStop, this, &BannerCanvas::commitFields);
    rebuildFields();
}

BannerItemField* BannerCanvas::field(int index) const {
    return index >= 0 && index < fields_.size() ? fields_.at(index).data() : nullptr;
}

void BannerCanvas::rebuildFields() {
    for (const QPointer<BannerItemField>& p : fields_) {
        BannerItemField* f = p.data();
        if (!f) continue;
        // Detached before hide(), because hiding a focused field makes it lose focus and commit
        // its text. Its index may belong to another item by now: with item 0 of three deleted,
        // field 1 would write into the former item 2.
        f->detach();
        f->hide();
        // Later: a field may be the one whose menu asked for the deletion.
        f->deleteLater();
    }
    fields_.clear();
    for (int i = 0; i < model_.items().size(); ++i) {
        auto* f = new BannerItemField(model_, i, onTypingBegins_, this);
        f->show();
        fields_.append(f);
    }
    update();
}

void BannerCanvas::commitFields() {
    for (const QPointer<BannerItemField>& p : fields_) {
        BannerItemField* f = p.data();
        if (!f) continue;
        // Committed first: clearFocus() runs focusOutEvent(), which then finds the editing over
        // and does not store the text again.
        f->commitAndEndEditing();
        if (f->hasFocus()) f->clearFocus();
    }
}

void BannerCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (model_.background().isNull()) {
        painter.fillRect(rect(), Qt::blue);
    } else {
        painter.drawImage(QPointF(0, 0), model_.background());
    }
}

void BannerCanvas::mousePressEvent(QMouseEvent* event) {
    model_.canvasMouseDown();
    event->accept();
}

void BannerCanvas::dragEnterEvent(QDragEnterEvent* event) {
    // Judged by kind alone; whether the data can be used is decided at the drop.
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

bool BannerCanvas::dropData(const QMimeData& data) {
    // Image data wins over file URLs when a drag has both; of several URLs the first alone counts.
    if (data.hasImage()) return model_.dropImage(qvariant_cast<QImage>(data.imageData()));
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
    return model_.dropFile(urls.first().toLocalFile());
}

void BannerCanvas::dropEvent(QDropEvent* event) {
    if (dropData(*event->mimeData())) {
        event->acceptProposedAction();
        update();
    } else {
        event->ignore();
    }
}

#pragma once
// The banner's canvas in the editor: the background (blue without one), one
// BannerItemField per item, a click on the free area ends all editing, and a picture
// dropped on it (image data or a picture file) becomes the background.
//
// Thread-safety: widgets; main thread only.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class BannerItemField;
class BannerModel;
class QMimeData;

class BannerCanvas final : public QWidget {
    Q_OBJECT

public:
    BannerCanvas(BannerModel& model, std::function<void()> onTypingBegins,
                 QWidget* parent = nullptr);

    /// The field of the item at `index`; null when there is none.
    BannerItemField* field(int index) const;
    /// What a drop of `data` does: true when it became the background.
    bool dropData(const QMimeData& data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildFields();
    void commitFields();

    BannerModel& model_;
    std::function<void()> onTypingBegins_;
    QList<QPointer<BannerItemField>> fields_;
};

/*
 * Builds a modal box of centred text lines and an OK button, all placed by fixed coordinates.
 */
#include "importer/windows/AboutWindow.h"

#include <QLabel>
#include <QPushButton>

#include "importer/windows/WindowFont.h"

namespace qnd::importer {

namespace {

// The parent owns the label and deletes it, so no pointer is kept.
void addLine(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(place);
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About QNDImporter"));
    setFont(windowFont());
    setModal(true);
    // Nothing here lays the controls out again, so the size is fixed to match their coordinates.
    // The button's left edge is (497 - 69) / 2 = 214, which centres it.
    setFixedSize(497, 250);
    addLine(this, "StaticText1", QStringLiteral("QND External Data File Importer"),
            QRect(20, 30, 457, 20));
    addLine(this, "StaticText2", QStringLiteral("Version 2.0 for Linux"), QRect(20, 67, 457, 20));
    addLine(this, "StaticText3",
            QStringLiteral("Brings data files into QND through its import script"),
            QRect(25, 85, 457, 20));
    addLine(this, "StaticText4", QStringLiteral("Quillmoor"), QRect(25, 173, 457, 20));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("PushButton1"));
    ok->setGeometry(214, 210, 69, 20);
    ok->setDefault(true);
    // Hiding leaves the box and its controls in existence, ready to be shown again.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

}  // namespace qnd::importer

/*
 * Lets the user pick a folder or a file and start its import. Both buttons lead to choose(), which
 * shows the path, enables Import and passes the path on through a callback. Import then asks for
 * the targets, hides the window and starts the run through further callbacks. An event filter on
 * the content widget rearranges the controls when the user resizes the window.
 */
#include "importer/windows/FileSelectWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "importer/ImporterHost.h"
#include "importer/windows/FontScaledPlacement.h"
#include "importer/windows/WindowFont.h"

namespace qnd::importer {

namespace {

// The placement only records the button here; its position comes when the constructor calls
// apply().
QPushButton* addButton(FontScaledPlacement& places, QWidget* parent, const char* name,
                       const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    places.add(button, place, true);
    return button;
}

void addLabel(FontScaledPlacement& places, QWidget* parent, const char* name, const QString& text,
              const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    places.add(label, place, true);
}

}  // namespace

// The host is used through a reference and must outlive the window. The menu bar must not be null,
// as its height is read below, and the window takes ownership of it.
FileSelectWindow::FileSelectWindow(ImporterHost& host, FileSelectActions actions,
                                   QMenuBar* menu_bar)
    : host_(host), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("FileSelectWindow"));
    setWindowTitle(QStringLiteral("QND External Data File Importer"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFont(windowFont());
    setMenuBar(menu_bar);

    auto* content = new QWidget(this);
    content->setMinimumSize(64, 64);
    setCentralWidget(content);

    FontScaledPlacement places;
    QPushButton* folder_button = addButton(places, content, "SelectFolderButton",
                                           QStringLiteral("Select Folder..."), {15, 14, 119, 20});
    addLabel(places, content, "StaticText1",
             QStringLiteral("Select directory containing data files"), {146, 14, 326, 20});
    QPushButton* file_button = addButton(places, content, "SelectFileButton",
                                         QStringLiteral("Select File..."), {15, 46, 119, 20});
    addLabel(places, content, "StaticText2",
             QStringLiteral("Alternatively select a single file to import"), {146, 46, 286, 20});
    file_name_field_ = new QLineEdit(content);
    file_name_field_->setObjectName(QStringLiteral("FileNameField"));
    file_name_field_->setReadOnly(true);
    places.add(file_name_field_, {15, 78, 490, 26}, false);
    import_button_ =
        addButton(places, content, "ImportButton", QStringLiteral("Import"), {517, 79, 69, 20});
    import_button_->setDefault(true);
    // Stays disabled until choose() gets a path, so an import cannot start without one.
    import_button_->setEnabled(false);

    setTabOrder(folder_button, file_name_field_);
    setTabOrder(file_name_field_, import_button_);
    setTabOrder(import_button_, file_button);

    connect(folder_button, &QPushButton::clicked, this, &FileSelectWindow::selectFolder);
    connect(file_button, &QPushButton::clicked, this, &FileSelectWindow::selectFile);
    connect(import_button_, &QPushButton::clicked, this, &FileSelectWindow::importChosen);

    // The content widget is watched, not the window, because the controls are placed in its
    // coordinates, which exclude the menu bar.
    content->installEventFilter(this);
    // Laid out for the font the desktop gives, which may need more room than the design's.
    const QSize size = places.apply({606, 121});
    // The placement covers the content only, so the menu bar's height is added on top.
    resize(size.width(), size.height() + menu_bar->sizeHint().height());
}

void FileSelectWindow::selectFolder() {
    choose(host_.chooseFolder(), true);
}

void FileSelectWindow::selectFile() {
    choose(host_.chooseFile(), false);
}

void FileSelectWindow::choose(const std::optional<QString>& path, bool folder) {
    // Cancelling drops the earlier choice from view. The callback is not told, so it is the
    // disabled Import button that keeps the earlier path from being imported.
    if (!path || path->isEmpty()) {
        file_name_field_->clear();
        import_button_->setEnabled(false);
        return;
    }
    QString chosen = *path;
    // The folder goes to the script without its trailing "/" (the root keeps it).
    while (folder && chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
    // "/data//" is passed on as "/data" and shown as "/data/"; the root is already "/" and gets no
    // second slash. The field's text can thus differ from the path handed to the callback.
    const bool root = chosen == QStringLiteral("/");
    file_name_field_->setText((folder && !root) ? chosen + QLatin1Char('/') : chosen);
    import_button_->setEnabled(true);
    if (actions_.setFileToProcess) actions_.setFileToProcess(chosen, folder);
}

void FileSelectWindow::importChosen() {
    // Guards calls that do not come from a click on the button.
    if (!import_button_->isEnabled()) return;
    // Cancelling the targets leaves the window open with its path still chosen. Where no such
    // callback is set, the import goes ahead without asking.
    if (actions_.chooseTargets && !actions_.chooseTargets()) return;
    // Set before the window hides and the import runs, so that closing the window from then on
    // does not quit the program.
    imported_ = true;
    hide();
    if (actions_.import) actions_.import();
}

bool FileSelectWindow::eventFilter(QObject* watched, QEvent* event) {
    // The first resize is the window being laid out to its first size: the controls
    // keep their places until the user resizes.
    if (watched == centralWidget() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().isValid()) {
        layOut();
    }
    // The event is passed on, so the content widget still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

void FileSelectWindow::layOut() {
    const int w = centralWidget()->width();
    const int h = centralWidget()->height();
    const int bw = import_button_->width();
    const int bh = import_button_->height();
    // Keeps the button 22 from the right and bottom edges: in a 706 by 221 content area a 69 by 20
    // button goes to (615, 179). The lower bound of 0 matters because the content may shrink to 64
    // wide, less than button and margin together.
    import_button_->move(std::max(w - bw - 22, 0), std::max(h - bh - 22, 0));
    const int top = file_name_field_->y();
    // The 48 covers the field's left margin of 15, a gap of 11 and the button's right margin of
    // 22. For that same area the field becomes 706 - 117 = 589 wide and, from a top of 78, 221 -
    // 78 - 16 = 127 high; its height never drops below 20.
    file_name_field_->resize(std::max(w - (bw + 48), 0), std::max(h - top - 16, 20));
}

void FileSelectWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Before Import this is the only window: closing it ends the program.
    if (!imported_ && actions_.quit) actions_.quit();
}

}  // namespace qnd::importer

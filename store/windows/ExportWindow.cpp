/*
 * Turns a typed date range, item ticks and location options into an export text, which is shown in
 * a preview or written to a chosen file. A change to a date, a tick or an option ends in
 * updateSummary(), which counts the samples if needed, rebuilds the summary and decides whether
 * the Preview and Export buttons can be pressed. Those two actions force a fresh count first, then
 * gather the controls into a Request for the exporter. The dates are kept both as numbers and as
 * printed text, and the two setters change both together.
 */
#include "store/windows/ExportWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QueryDates.h"
#include "store/windows/ExportFolder.h"

namespace {

QString lookUp(const char* key) {
    return textformat::lookUp("DataExport", key);
}

/// Where the last export of this run went; the dialog opens there next.
QString& lastExportFolder() {
    static QString folder;
    return folder;
}

// The folder is remembered only when a path is chosen, so a cancelled dialog leaves the next
// starting folder as it was. The memory is a static: all export windows share it and it is lost
// when the program ends.
std::optional<QString> askPath(QWidget* parent, const QString& suggestedName) {
    const QString folder = dataexport::startFolder(
        lastExportFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDir::homePath());
    const QString path = QFileDialog::getSaveFileName(parent, lookUp("Export"),
                                                      QDir(folder).filePath(suggestedName));
    if (path.isEmpty()) return std::nullopt;
    lastExportFolder() = QFileInfo(path).absolutePath();
    return path;
}

void tellUser(QWidget* parent, const QString& title, const QString& message) {
    // Built with no standard button, so the one added below, with its looked-up label, is the only
    // button.
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::NoButton, parent);
    box.addButton(lookUp("OK"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace

ExportWindow::ExportWindow(dataexport::DataExporter& exporter, qnd::Defaults& defaults,
                           qnd::Clock& clock, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      exporter_(exporter),
      defaults_(defaults),
      clock_(clock),
      hooks_(std::move(hooks)) {
    // A hook left empty gets the real dialog. Filling it in lets a caller run the actions without
    // a modal dialog.
    if (!hooks_.askSavePath) hooks_.askSavePath = askPath;
    if (!hooks_.tell) hooks_.tell = tellUser;
    setObjectName(QStringLiteral("DataExport"));
    setWindowTitle(lookUp("Data Export"));

    fromField_ = new QLineEdit(this);
    toField_ = new QLineEdit(this);
    auto* dates = new QFormLayout;
    dates->addRow(lookUp("From:"), fromField_);
    dates->addRow(lookUp("To:"), toField_);

    auto* itemGrid = new QGridLayout;
    const QStringList titles = dataexport::itemTitles();
    for (int i = 0; i < dataexport::kItemCount; ++i) {
        items_[static_cast<size_t>(i)] = new QCheckBox(titles.value(i), this);
        // Two items to a row: item 5 goes to row 2, column 1.
        itemGrid->addWidget(items_[static_cast<size_t>(i)], i / 2, i % 2);
        // Ticked before the signal is connected. Otherwise the toggle would run updateSummary()
        // while summary_ and the later check boxes are still null.
        items_[static_cast<size_t>(i)]->setChecked(true);
        connect(items_[static_cast<size_t>(i)], &QCheckBox::toggled, this,
                [this] { updateSummary(); });
    }

    locationMenu_ = new QComboBox(this);
    // The menu lists each non-empty choice out of three locations. `set` is a bit mask with bit n
    // - 1 for location n, so set 5 (binary 101) names locations 1 and 3, and set 7 becomes "All
    // locations". An entry's index is its mask minus one, and that index is what gets stored and
    // passed to the exporter, so the order must not change.
    for (int set = 1; set <= 7; ++set) {
        QStringList names;
        for (int n = 1; n <= 3; ++n)
            if (set & (1 << (n - 1))) names << defaults_.get(qnd::setting::Location(n));
        locationMenu_->addItem(names.size() == 3 ? lookUp("All locations")
                                                 : names.join(lookUp(" and ")));
    }
    showLocation_ = new QCheckBox(lookUp("Show location names"), this);
    showHeader_ = new QCheckBox(lookUp("Show headers"), this);
    {
        const QSignalBlocker b1(locationMenu_), b2(showLocation_), b3(showHeader_);
        // Clamped to the seven entries, indexes 0 to 6, so that a stored value outside them still
        // selects one.
        locationMenu_->setCurrentIndex(
            std::clamp(defaults_.get(qnd::setting::exportLocationMenu), 0, 6));
        showLocation_->setChecked(defaults_.get(qnd::setting::exportShowLocationCheckBox));
        showHeader_->setChecked(defaults_.get(qnd::setting::exportShowHeaderCheckBox));
    }
    // Connected after the stored options are restored, so restoring them does not write them back.
    connect(locationMenu_, &QComboBox::activated, this, [this] { optionsAction(); });
    connect(showLocation_, &QCheckBox::toggled, this, [this] { optionsAction(); });
    connect(showHeader_, &QCheckBox::toggled, this, [this] { optionsAction(); });

    summary_ = new QPlainTextEdit(this);
    summary_->setReadOnly(true);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    summary_->setFont(fixed);

    previewButton_ = new QPushButton(lookUp("Preview"), this);
    exportButton_ = new QPushButton(lookUp("Export"), this);
    auto* cancel = new QPushButton(lookUp("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(previewButton_);
    buttons->addWidget(exportButton_);

    auto* options = new QHBoxLayout;
    options->addWidget(locationMenu_);
    options->addWidget(showLocation_);
    options->addWidget(showHeader_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(itemGrid);
    layout->addLayout(options);
    layout->addWidget(summary_, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(fromField_, &QLineEdit::editingFinished, this,
            [this] { setFromDate(fromField_->text()); });
    connect(toField_, &QLineEdit::editingFinished, this, [this] { setToDate(toField_->text()); });
    connect(previewButton_, &QPushButton::clicked, this, [this] { previewAction(); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportAction(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });

    exportButton_->setEnabled(false);
    previewButton_->setEnabled(false);
    // The setters come last because they run updateSummary(), which needs the item boxes, the
    // location menu, the summary view and both buttons. During the first call toDate_ is still 0,
    // so the range is taken as empty and nothing is counted; the second call makes the first real
    // count.
    setFromDate(QStringLiteral("midnight"));
    setToDate(QStringLiteral("now"));
}

ExportWindow::~ExportWindow() {
    // The preview is created without a parent, so Qt does not delete it along with this window's
    // children. Deleting null is harmless when no preview was ever opened.
    delete preview_;
}

// The field is overwritten with the printed form of the date that was understood, so the user sees
// how the text was read. A word such as "now" is thereby fixed: the next time editing finishes,
// the printed time is read, not the word.
void ExportWindow::setFromDate(const QString& text) {
    fromDate_ = querydates::readDateOrNow(text, clock_.now());
    fromDateStr_ = querydates::printDate(fromDate_);
    fromField_->setText(fromDateStr_);
    updateSummary();
}

// The order of the two dates is not enforced here. An end at or before the start is accepted, and
// updateSummary() then reports zero samples.
void ExportWindow::setToDate(const QString& text) {
    toDate_ = querydates::readDateOrNow(text, clock_.now());
    toDateStr_ = querydates::printDate(toDate_);
    toField_->setText(toDateStr_);
    updateSummary();
}

int ExportWindow::samplesToExport(bool recount) {
    // Counting reads every month of the range: done again only when the range or the
    // locations change, or when an export is about to be made.
    const std::tuple<double, double, int> range{fromDate_, toDate_, locationMenu_->currentIndex()};
    // The remembered key holds the range and the location entry but not the item ticks, so ticking
    // an item rebuilds the summary without another count. The doubles can be compared exactly
    // because they are copies of the same stored values, not results of new arithmetic.
    if (recount || !counted_ || *counted_ != range) {
        samples_ = exporter_.lineCount(fromDate_, toDate_, locationMenu_->currentIndex());
        counted_ = range;
    }
    return samples_;
}

void ExportWindow::updateSummary() {
    updateSummary(false);
}

// Reads the ticks and titles from the boxes on each call, so no copy of them can fall out of step.
// With an end not later than the start the count is taken as 0 and the exporter is not asked.
void ExportWindow::updateSummary(bool recount) {
    dataexport::Ticks ticks{};
    QStringList titles;
    for (int i = 0; i < dataexport::kItemCount; ++i) {
        ticks[static_cast<size_t>(i)] = items_[static_cast<size_t>(i)]->isChecked();
        titles << items_[static_cast<size_t>(i)]->text();
    }
    const dataexport::Summary s =
        dataexport::summary(fromDate_, toDate_, fromDateStr_, toDateStr_,
                            toDate_ > fromDate_ ? samplesToExport(recount) : 0, ticks, titles);
    summary_->setPlainText(s.text);
    exportButton_->setEnabled(s.canExport);
    previewButton_->setEnabled(s.canExport);
}

// Stores all three options whichever one changed, so the next window opens with them.
void ExportWindow::optionsAction() {
    defaults_.set(qnd::setting::exportLocationMenu, locationMenu_->currentIndex());
    defaults_.set(qnd::setting::exportShowLocationCheckBox, showLocation_->isChecked());
    defaults_.set(qnd::setting::exportShowHeaderCheckBox, showHeader_->isChecked());
    // The locations decide how many samples the summary counts.
    updateSummary();
}

// A snapshot of the controls: the exporter works from this copy and not from the widgets. Preview
// and export differ only in the `preview` flag and the creation time.
dataexport::Request ExportWindow::request(bool preview) const {
    dataexport::Request r;
    r.from = fromDate_;
    r.to = toDate_;
    for (int i = 0; i < dataexport::kItemCount; ++i)
        r.ticks[static_cast<size_t>(i)] = items_[static_cast<size_t>(i)]->isChecked();
    r.locationMenu = locationMenu_->currentIndex();
    r.showLocation = showLocation_->isChecked();
    r.showHeader = showHeader_->isChecked();
    r.preview = preview;
    r.createdAt = clock_.now();
    return r;
}

void ExportWindow::previewAction() {
    updateSummary(true);
    const QString text = exporter_.build(request(true));
    // The preview window is made once and then reused, so a second preview replaces the text and
    // keeps the size and place the user gave the window.
    if (!preview_) {
        preview_ = new QPlainTextEdit;
        preview_->setObjectName(QStringLiteral("DataExportPreview"));
        preview_->setWindowTitle(lookUp("Data Export Preview"));
        preview_->setReadOnly(true);
        preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont font = preview_->font();
        font.setPointSize(10);
        preview_->setFont(font);
        preview_->resize(720, 480);
    }
    preview_->setPlainText(text);
    preview_->show();
    // show() alone does not bring forward a preview that is already open behind other windows.
    preview_->raise();
}

void ExportWindow::exportAction() {
    updateSummary(true);
    const QString nothing =
        textformat::format(lookUp("Nothing is stored from %@ to %@: there is no data to export."),
                           {fromDateStr_, toDateStr_});
    // Uses the count that updateSummary(true) has just made, without reading the months again.
    if (samplesToExport(false) == 0) {
        // The window stays open for another range.
        hooks_.tell(this, lookUp("QND Data Export"), nothing);
        return;
    }
    const std::optional<QString> path =
        hooks_.askSavePath(this, dataexport::suggestedFileName(fromDateStr_, toDateStr_));
    // Cancelling the save panel ends the action with the window still open and nothing built.
    if (!path) return;
    int lines = 0;
    const QString text = exporter_.build(request(false), &lines);
    // The failure is tested before the line count, so a failed write is reported as such even when
    // the text held no lines. `lines` comes from the build itself and describes the text that was
    // written, not the earlier count.
    const bool ok = exporter_.write(*path, text).ok();
    hooks_.tell(this, lookUp("QND Data Export"),
                !ok          ? lookUp("Data export failed.")
                : lines == 0 ? nothing
                             : lookUp("Data exported successfully."));
    close();
}

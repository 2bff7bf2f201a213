/*
 * Connects the journal's list, editor and buttons to a JournalModel, which holds the entries and
 * knows which one is current. Actions change the model first and then redraw the list and editor
 * from it, so the widgets keep no entries of their own. Typing goes the other way, through
 * textDidChange() into the model. The settingText_ flag separates the two directions: it marks
 * text put into the editor by the program, which must not be taken for typing.
 */
#include "store/windows/JournalWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QueryDates.h"
#include "store/journal/JournalModel.h"

namespace {

QString lookUp(const char* key) {
    return textformat::lookUp("Journal", key);
}

bool askYesNo(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(lookUp("Yes"), QMessageBox::YesRole);
    box.addButton(lookUp("No"), QMessageBox::NoRole);
    box.exec();
    // Only a click on Yes counts. Closing the box in another way gives false, so nothing is
    // deleted by dismissing it.
    return box.clickedButton() == yes;
}

std::optional<QString> askDate(QWidget* parent) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, lookUp("Retro Entry"), lookUp("Date of the entry:"),
                              QLineEdit::Normal, QString(), &ok);
    // Cancel gives no value, while OK on an empty field gives an empty string, which is then read
    // as a date like other text.
    if (!ok) return std::nullopt;
    return text;
}

}  // namespace

JournalWindow::JournalWindow(JournalModel& model, qnd::Defaults& defaults, qnd::Clock& clock,
                             Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(model),
      defaults_(defaults),
      clock_(clock),
      hooks_(std::move(hooks)) {
    // viewDate gets no default here; showEntry() tests for it and does nothing when it is empty.
    if (!hooks_.confirm) hooks_.confirm = askYesNo;
    if (!hooks_.askRetroDate) hooks_.askRetroDate = askDate;
    setObjectName(QStringLiteral("QNDJournal"));

    journalTitle_ = new QLabel(this);
    locationMenu_ = new QComboBox(this);
    // Fills the menu, which must happen before the stored location can be selected further down.
    refreshLocationNames();
    entryBrowser_ = new QListWidget(this);
    journalText_ = new QPlainTextEdit(this);
    newEntryButton_ = new QPushButton(lookUp("New Entry"), this);
    retroEntryButton_ = new QPushButton(lookUp("Retro Entry..."), this);
    deleteButton_ = new QPushButton(lookUp("Delete"), this);
    showEntryButton_ = new QPushButton(lookUp("Show"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(journalTitle_, 1);
    top->addWidget(locationMenu_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {newEntryButton_, retroEntryButton_, deleteButton_, showEntryButton_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(entryBrowser_, 1);
    body->addWidget(journalText_, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(newEntryButton_, &QPushButton::clicked, this, [this] { newEntry(); });
    connect(retroEntryButton_, &QPushButton::clicked, this, [this] { retroEntry(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(showEntryButton_, &QPushButton::clicked, this, [this] { showEntry(); });
    connect(locationMenu_, &QComboBox::activated, this,
            [this](int index) { changeJournalLocation(index); });
    connect(entryBrowser_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { editJournal(entryBrowser_->row(item)); });
    connect(journalText_, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });

    setEntryButtons(false);
    const int location = std::clamp(defaults_.get(qnd::setting::JournalLocation), 0, 2);
    // Setting the index from code does not emit activated, so changeJournalLocation() does not run
    // and loadJournal() has to be called explicitly.
    locationMenu_->setCurrentIndex(location);
    loadJournal();
}

JournalWindow::~JournalWindow() = default;

// Clearing the menu loses its selection, so the index is kept and put back after the names are
// refilled. On the first call the menu is empty, the index is -1 and there is nothing to restore.
void JournalWindow::refreshLocationNames() {
    const QSignalBlocker block(locationMenu_);
    const int current = locationMenu_->currentIndex();
    locationMenu_->clear();
    for (int n = 1; n <= 3; ++n) locationMenu_->addItem(defaults_.get(qnd::setting::Location(n)));
    if (current >= 0) locationMenu_->setCurrentIndex(current);
}

void JournalWindow::loadJournal() {
    // An empty menu has index -1, which is raised to location 0.
    const int location = std::max(0, locationMenu_->currentIndex());
    model_.load(location);
    showLoaded();
}

// Brings the window to the state after a load: empty editor, no row selected, Delete and Show
// disabled. The title takes its name from the model's location, so it names the journal that is
// loaded.
void JournalWindow::showLoaded() {
    setEditor(QString());
    journalTitle_->setText(
        textformat::format(lookUp("Journal For %@"), {locationMenu_->itemText(model_.location())}));
    setWindowTitle(journalTitle_->text());
    setEntryButtons(false);
    reloadList(-1);
}

// Refills the whole list from the model, since an action may add, remove or rename entries. The
// row is selected last because clear() drops the selection; -1 leaves no row selected.
void JournalWindow::reloadList(int selectRow) {
    const QSignalBlocker block(entryBrowser_);
    entryBrowser_->clear();
    entryBrowser_->addItems(model_.titles());
    if (selectRow >= 0) entryBrowser_->setCurrentRow(selectRow);
}

void JournalWindow::setEditor(const QString& text) {
    // setPlainText() emits textChanged before it returns. Without the flag, textDidChange() would
    // hand the loaded or emptied text to the model as if the user had typed it.
    settingText_ = true;
    journalText_->setPlainText(text);
    settingText_ = false;
}

void JournalWindow::setEntryButtons(bool enabled) {
    deleteButton_->setEnabled(enabled);
    showEntryButton_->setEnabled(enabled);
}

void JournalWindow::textDidChange() {
    if (settingText_) return;
    // Taken before the model sees the text, because that call may change the current entry. When
    // no entry was current, the list is rebuilt and the model's entry selected; otherwise typing
    // leaves the list alone, which spares a rebuild for each key.
    const bool hadEntry = model_.currentEntry() >= 0;
    model_.editorTextChanged(journalText_->toPlainText(), clock_.now());
    if (!hadEntry) reloadList(model_.currentEntry());
}

// The model moves to the new entry before the editor is emptied and the list redrawn, so the row
// selected is the new current one.
void JournalWindow::newEntry() {
    model_.newEntry(clock_.now());
    setEditor(QString());
    reloadList(model_.currentEntry());
}

void JournalWindow::retroEntry() {
    const std::optional<QString> typed = hooks_.askRetroDate(this);
    if (!typed) return;
    // The clock is read once, so the typed date is worked out against the same moment that is
    // passed to the model.
    const double now = clock_.now();
    const int row = model_.retroEntry(querydates::readDateOrNow(*typed, now), now);
    setEditor(QString());
    reloadList(row);
}

void JournalWindow::deleteEntry() {
    const int row = model_.currentEntry();
    if (row < 0) return;
    // The title is fetched before the deletion because the question quotes it.
    const QString time = model_.titles().value(row);
    if (!hooks_.confirm(this, lookUp("Delete Journal Entry Check"),
                        textformat::format(lookUp("Sure you want to delete the journal entry "
                                                  "for '%@'?"),
                                           {time}))) {
        return;
    }
    static_cast<void>(model_.deleteCurrent());  // a failure is told by the model
    setEditor(QString());
    // The list is read again from the model, so it shows what the model really holds after the
    // attempt.
    reloadList(-1);
    setEntryButtons(false);
}

void JournalWindow::showEntry() {
    const int row = model_.currentEntry();
    if (row < 0 || !hooks_.viewDate) return;
    // The entry is identified by its title text, not by its row.
    hooks_.viewDate(model_.titles().value(row));
}

void JournalWindow::changeJournalLocation(int location) {
    const QSignalBlocker block(locationMenu_);
    // Needed for callers other than the menu itself, which would otherwise go on showing the old
    // location.
    locationMenu_->setCurrentIndex(location);
    model_.changeLocation(location);
    showLoaded();
}

void JournalWindow::editJournal(int row) {
    const std::optional<QString> text = model_.select(row);
    // When the model returns no text for the row, the editor, the list and the buttons stay as
    // they are.
    if (!text) return;
    setEditor(*text);
    reloadList(row);
    // The only place that enables Delete and Show; loading a journal and deleting an entry disable
    // them again.
    setEntryButtons(true);
}

void JournalWindow::closeEvent(QCloseEvent* event) {
    defaults_.set(qnd::setting::JournalWinOpen, false);
    static_cast<void>(model_.save());
    // Accepted whatever save() returns, so a failed save does not keep the window open.
    event->accept();
}

/*
 * Builds a StatsQuery from the chosen tab, its quantity, a location and a period, has the
 * StatsManager answer it and shows the answer as a sentence. The two date fields are the common
 * ground: the period menu writes its dates into them as text, and find() reads that text again
 * just before the query is made. A date is held as text, as a number and as a sample index, and
 * qSetFromDate() and qSetToDate() set all three together. Data manager 0 supplies the indexes for
 * whichever location is asked about.
 */
#include "store/windows/QueryDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/QueryDates.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"

namespace {

// Serves the free functions below. Inside the dialog's methods the class's own tr() is found
// first.
QString tr(const char* text) {
    return QCoreApplication::translate("QueryDialog", text);
}

// The order of the entries is a contract with dataTypeForMenuItem(), which turns the position into
// a data type. Moving an entry here means moving its case there.
QComboBox* quantityMenu(QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->addItems(
        {tr("Temperature"), tr("Dew Point"), tr("Pressure"), tr("Wind Speed"), tr("Rain")});
    return menu;
}

QWidget* tab(QComboBox* menu) {
    // The page needs no parent: addTab() hands it to the tab widget. Adding the menu to the page's
    // layout moves it from the dialog to the page.
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    layout->addRow(tr("Quantity:"), menu);
    return page;
}

}  // namespace

QueryDialog::QueryDialog(StatsManager& statsManager, StatsHost& controller, qnd::Defaults& defaults,
                         QWidget* parent)
    : QDialog(parent), statsManager_(statsManager), controller_(controller), defaults_(defaults) {
    setObjectName(QStringLiteral("QueryDialog"));
    setWindowTitle(tr("Statistics Query"));

    tabs_ = new QTabWidget(this);
    maximumMenu_ = quantityMenu(this);
    minimumMenu_ = quantityMenu(this);
    averageMenu_ = quantityMenu(this);
    totalMenu_ = new QComboBox(this);
    totalMenu_->addItem(tr("Rain"));
    // The tab order sets the query type, which convertDialogToQuery() takes as the tab index plus
    // one.
    tabs_->addTab(tab(maximumMenu_), tr("Highest"));
    tabs_->addTab(tab(minimumMenu_), tr("Lowest"));
    tabs_->addTab(tab(averageMenu_), tr("Average"));
    tabs_->addTab(tab(totalMenu_), tr("Total"));

    locationMenu_ = new QComboBox(this);
    for (int location = 0; location < 3; ++location) {
        const QString name = defaults_.get(qnd::setting::Location(location + 1));
        // A location without a name still needs a readable entry: the second one becomes "Location
        // 2".
        locationMenu_->addItem(name.isEmpty() ? tr("Location %1").arg(location + 1) : name);
    }
    dateMenu_ = new QComboBox(this);
    // The first four entries match kMinutesBack in dateMenuAction() by position; the fifth leaves
    // the dates to the user.
    dateMenu_->addItems({tr("Last 24 Hours"), tr("Last 7 Days"), tr("Last 30 Days"),
                         tr("Last 365 Days"), tr("Dates Below")});
    fromDate_ = new QLineEdit(this);
    toDate_ = new QLineEdit(this);
    resultsTextField_ = new QTextEdit(this);
    resultsTextField_->setReadOnly(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Location:"), locationMenu_);
    form->addRow(tr("Period:"), dateMenu_);
    form->addRow(tr("From:"), fromDate_);
    form->addRow(tr("To:"), toDate_);

    auto* findButton = new QPushButton(tr("Find"), this);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    findButton->setObjectName(QStringLiteral("find"));
    cancelButton->setObjectName(QStringLiteral("cancel"));
    findButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(findButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(form);
    layout->addWidget(resultsTextField_);
    layout->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, &QueryDialog::find);
    connect(cancelButton, &QPushButton::clicked, this, &QueryDialog::cancel);
    connect(dateMenu_, &QComboBox::activated, this, &QueryDialog::dateMenuAction);

    // The window as loaded: its frame as last left, the last 24 hours, fixed dates.
    const QByteArray frame =
        QByteArray::fromBase64(defaults_.get(qnd::setting::QueryDialogFrame).toLatin1());
    // With no stored frame the dialog keeps the size its layout gives it.
    if (!frame.isEmpty()) restoreGeometry(frame);
    qSetDateFromindex(0, false);
    qSetDateFromindex(1440, true);
    dateMenu_->setCurrentIndex(0);
    setDatesEnabled(false);
}

QueryDialog::~QueryDialog() = default;

// Cancel and closing both hide the dialog, so the frame is stored here for either. The geometry is
// binary, hence the Base64 text in the settings.
void QueryDialog::hideEvent(QHideEvent* event) {
    defaults_.set(qnd::setting::QueryDialogFrame, QString::fromLatin1(saveGeometry().toBase64()));
    QDialog::hideEvent(event);
}

int QueryDialog::dataTypeForMenuItem(int item) {
    switch (item) {
        case 0:
            return DataType::Temperature;
        case 1:
            return DataType::Dewpoint;
        case 2:
            return DataType::Pressure;
        case 3:
            return DataType::WindSpeed;
        case 4:
            return DataType::RainRate;
        default:
            // Reached for a menu with nothing selected: -1 gives 0, the same data type that an
            // unknown tab gets.
            return item + 1;
    }
}

void QueryDialog::doQuery(QWidget* window) {
    // The window flags are passed along because setParent() with a parent alone clears them, and
    // the dialog would become a plain child widget inside the window.
    if (window && window != parentWidget()) setParent(window, windowFlags());
    setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(). The answer is shown later by find(), within the
    // dialog.
    open();
}

void QueryDialog::setDatesEnabled(bool enabled) {
    fromDate_->setEnabled(enabled);
    toDate_->setEnabled(enabled);
}

double QueryDialog::readOrNow(const QString& text) const {
    return querydates::readDateOrNow(text, qnd::Clock::shared().now());
}

// The field is rewritten with the date as it was understood. Without a data manager the index is
// 0, the newest sample.
void QueryDialog::qSetFromDate(const QString& text) {
    fromDateQ = readOrNow(text);
    fromDateStr = querydates::printDate(fromDateQ);
    fromDate_->setText(fromDateStr);
    QNDDataManager* dm = controller_.dataManager(0);
    from_index = dm ? dm->getIndexFromDate(fromDateQ) : 0;
}

void QueryDialog::qSetToDate(const QString& text) {
    toDateQ = readOrNow(text);
    toDateStr = querydates::printDate(toDateQ);
    toDate_->setText(toDateStr);
    QNDDataManager* dm = controller_.dataManager(0);
    to_index = dm ? dm->getIndexFromDate(toDateQ) : 0;
}

// Goes from index to date to text and then through the same setter as typed text, so a period from
// the menu and a typed one are handled alike. Without a data manager the current time stands in
// for the sample's date.
void QueryDialog::qSetDateFromindex(int index, bool fromDate) {
    QNDDataManager* dm = controller_.dataManager(0);
    const double date = dm ? dm->getDateFromIndex(index) : qnd::Clock::shared().now();
    const QString text = querydates::describeDate(date);
    if (fromDate) {
        qSetFromDate(text);
    } else {
        qSetToDate(text);
    }
}

void QueryDialog::dateMenuAction(int index) {
    // Minutes in 1, 7, 30 and 365 days; 7 x 1440 = 10080.
    static const int kMinutesBack[] = {1440, 10080, 43200, 525600};
    if (index < 0) {
        setDatesEnabled(false);
        controller_.consoleTrace(
            QStringLiteral("Error in QueryDialog:dateMenuAction - hit default"));
        return;
    }
    // "Dates Below" unlocks the fields and keeps the dates already in them as a starting point.
    if (index > 3) {
        setDatesEnabled(true);
        return;
    }
    // The period starts at the newest minute's wall-clock time that many days earlier:
    // counted in indexes it would start a minute later for every month start between.
    int from = kMinutesBack[index];
    if (const QNDDataManager* dm = controller_.dataManager(0)) {
        if (std::optional<sampleindex::MonthSlot> minute = dm->placeOfIndex(0)) {
            minute->slot -= from;
            // Borrows whole months until the slot is not negative. From slot 500 in March, 30 days
            // back gives 500 - 43200 = -42700; a 28-day February adds 40320, leaving -2380, and
            // January adds 44640, giving slot 42260 of January. Going back from January moves to
            // December of the year before.
            while (minute->slot < 0) {
                if (--minute->month == 0) {
                    minute->month = 12;
                    --minute->year;
                }
                minute->slot += storecal::daysInMonth(minute->year, minute->month) * 1440;
            }
            // If there is no data manager or index 0 has no place, `from` keeps the plain number
            // of minutes.
            from = dm->indexOfMinute(*minute);
        }
    }
    qSetDateFromindex(from, true);
    qSetDateFromindex(0, false);
    // The fields show the chosen period but cannot be edited until "Dates Below" is picked.
    setDatesEnabled(false);
}

void QueryDialog::convertDialogToQuery(StatsQuery* query) {
    const int tab = tabs_->currentIndex();
    // Highest is 1, Lowest 2, Average 3 and Total 4, by the order in which the tabs were added.
    query->query_type = tab + 1;
    switch (tab) {
        case 0:
            query->data_type = dataTypeForMenuItem(maximumMenu_->currentIndex());
            break;
        case 1:
            query->data_type = dataTypeForMenuItem(minimumMenu_->currentIndex());
            break;
        case 2:
            query->data_type = dataTypeForMenuItem(averageMenu_->currentIndex());
            break;
        case 3:
            query->data_type = DataType::RainRate;
            break;
        default:
            query->data_type = 0;
            break;
    }
    query->location = locationMenu_->currentIndex();
    // No signal is connected to the date fields, so typed dates are first read here. Both setters
    // must run before the indexes are copied, or the query would use those of the previous period.
    qSetFromDate(fromDate_->text());
    qSetToDate(toDate_->text());
    query->from_index = from_index;
    query->to_index = to_index;
    query->marker = static_cast<std::int32_t>(StatsQuery::kDialogMarker);
}

void QueryDialog::find() {
    StatsQuery query;
    convertDialogToQuery(&query);
    const QString sentence = statsManager_.convertReplyToString(statsManager_.handleQuery(query));
    QFont font = QApplication::font();
    font.setPointSize(12);
    resultsTextField_->clear();
    resultsTextField_->setCurrentFont(font);
    resultsTextField_->setPlainText(sentence);
    QTextCursor all(resultsTextField_->document());
    // The font is applied to the whole document once the text is in place, so the sentence has it
    // whatever format setPlainText() used.
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(font);
    all.setCharFormat(format);
}

void QueryDialog::cancel() {
    // The dialog is only hidden, so its choices and last answer are still there when doQuery()
    // opens it again.
    hide();
}

#pragma once
// The statistics query dialog: choose highest, lowest, average or total (one tab
// each), a quantity, a location and a period (a menu of recent periods, or two
// dates typed in), press Find, and read the answer as a sentence. It is shown as a
// window-modal sheet on the statistics window and stays open until Cancel.
//
// Dates are read with querydates::readDate (an unreadable text is taken as now)
// and turned into sample indexes by the station's data manager, whichever location
// is asked about.
//
// Thread-safety: a widget; main thread only.

#include <QDialog>
#include <QString>

#include "store/StatsQuery.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class StatsHost;
class StatsManager;

namespace qnd {
class Defaults;
}

class QueryDialog : public QDialog {
    Q_OBJECT
public:
    /// initWithController: the statistics manager answers, the host gives the
    /// station's data manager and the console trace.
    QueryDialog(StatsManager& statsManager, StatsHost& controller, qnd::Defaults& defaults,
                QWidget* parent = nullptr);
    ~QueryDialog() override;

    /// Shows the dialog as a sheet on `window`.
    void doQuery(QWidget* window);

    // The actions of the Find and Cancel buttons and of the period menu.
    void find();
    void cancel();
    void dateMenuAction(int index);

    /// A date typed or printed, for the beginning or the end of the period.
    void qSetFromDate(const QString& text);
    void qSetToDate(const QString& text);
    /// The date of a sample index, for the beginning (fromDate) or the end.
    void qSetDateFromindex(int index, bool fromDate);
    /// The query the dialog describes now (the date fields are read again).
    void convertDialogToQuery(StatsQuery* query);

    // The controls, for the window's owner and for tests.
    QTabWidget* tabs() const { return tabs_; }
    QComboBox* maximumMenu() const { return maximumMenu_; }
    QComboBox* minimumMenu() const { return minimumMenu_; }
    QComboBox* averageMenu() const { return averageMenu_; }
    QComboBox* totalMenu() const { return totalMenu_; }
    QComboBox* locationMenu() const { return locationMenu_; }
    QComboBox* dateMenu() const { return dateMenu_; }
    QLineEdit* fromDate() const { return fromDate_; }
    QLineEdit* toDate() const { return toDate_; }
    QTextEdit* resultsTextField() const { return resultsTextField_; }
    int fromIndex() const { return from_index; }
    int toIndex() const { return to_index; }

    /// The quantity code of an item of the highest, lowest and average menus.
    static int dataTypeForMenuItem(int item);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    double readOrNow(const QString& text) const;
    void setDatesEnabled(bool enabled);

    StatsManager& statsManager_;
    StatsHost& controller_;
    qnd::Defaults& defaults_;

    QTabWidget* tabs_ = nullptr;
    QComboBox* averageMenu_ = nullptr;
    QLineEdit* fromDate_ = nullptr;
    QComboBox* maximumMenu_ = nullptr;
    QComboBox* minimumMenu_ = nullptr;
    QComboBox* locationMenu_ = nullptr;
    QTextEdit* resultsTextField_ = nullptr;
    QLineEdit* toDate_ = nullptr;
    QComboBox* totalMenu_ = nullptr;
    QComboBox* dateMenu_ = nullptr;

    double fromDateQ = 0.0;
    double toDateQ = 0.0;
    QString fromDateStr;
    QString toDateStr;
    int from_index = 0;
    int to_index = 0;
};

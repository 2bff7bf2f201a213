#pragma once
// The location browser: a sheet over the preferences window listing the places the
// decoder tools found, where the user ticks the first, second and third source of a
// location. OK hands the ticked sources to the client; Cancel hands it an empty
// choice with the tool names "None". OK with nothing ticked chooses nothing, so a
// line under the table says, as the ticks change, what OK will do. The table's data
// and the ticking rules are in LocationBrowserModel; this is only the window.
//
// Thread-safety: a widget; main thread only.

#include <QDialog>

#include "core/controller/ControllerWindows.h"
#include "core/tools/LocationBrowserModel.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;

namespace qnd {
class Defaults;
}

class MyLocationBrowserController final : public QDialog, public LocationBrowserView {
    Q_OBJECT
public:
    /// `settings` null: the program's shared settings.
    explicit MyLocationBrowserController(LocationBrowserClient* controller,
                                         QWidget* parent = nullptr,
                                         qnd::Defaults* settings = nullptr);
    ~MyLocationBrowserController() override;

    // LocationBrowserView
    void showLocations(const QList<DecoderPlace>& locations, int whichLocation) override;
    /// The sheet is shown by a lookup only; brought forward, it shows as it stands.
    void bringForward() override;

    /// A click in the table.
    void locationBrowserAction(const QModelIndex& index);
    void locationBrowserOK();
    void locationBrowserCancel();

    QTableView* myLocationBrowserOutlet() const { return table_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    /// The line that says what OK does with the ticks as they stand.
    QLabel* hint() const { return hint_; }
    const LocationBrowserModel& model() const { return model_; }

public Q_SLOTS:
    /// Escape and the window's close box cancel.
    void reject() override;

private:
    qnd::Defaults& defaults() const;
    void saveFrame();
    void showHint();

    LocationBrowserClient* controller_;
    qnd::Defaults* defaults_;
    LocationBrowserModel model_;
    QTableView* table_;
    QLabel* hint_;
    int location_ = 0;  ///< the location (0-2) the sheet chooses sources for
    QPushButton* ok_;
    QPushButton* cancel_;
};

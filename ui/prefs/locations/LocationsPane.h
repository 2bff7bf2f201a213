#pragma once
// The locations pane: the names of the three locations, the lookup of the internet
// sources of locations 1 and 2, forgetting a location, its source page, and the
// station's position with its web map link. Every setting here is written by the
// pane's own actions at once; the window's save pass only updates the source buttons.
//
// Thread-safety: main thread only.

#include <QString>
#include <array>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/PrefsRoutes.h"
#include "ui/prefs/binding/ControlBinding.h"
#include "ui/prefs/locations/LocationLookupRecord.h"
#include "ui/prefs/locations/PositionCodec.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace qnd::prefs {

class LocationsPaneHost;

class LocationsPane final : public PrefsPane, public LookupProgressView {
    Q_OBJECT
public:
    /// A progress bar's steps are hundredths of a unit of the lookup's 0..n+1 scale.
    static constexpr int kBarScale = 100;

    LocationsPane(PaneContext context, LocationsPaneHost& host, QWidget* parent = nullptr);

    /// The pane's bound controls: the name fields and the elevation. The latitude and
    /// longitude fields show one key each between them (PositionCodec.h).
    static BindingTable bindings();

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;

    // Actions; the tags are the buttons' (lookup 1..3, forget and source 0..2).
    void handleLocationChange(int tag);
    void forgetLocation(int tag);
    void handleSourceButton(int tag);
    void handleLatLongAlt();
    void showLocation();

    /// Shows the stored position.
    void setupLatLong();
    /// Each source button is enabled exactly while its location is in use.
    void checkSourcesEnabledState();
    /// Empties the location's addresses, name and search text and takes it out of use;
    /// the decoder names stay.
    void clear_location(int location);
    /// True when any of the record's addresses or decoder names differs from the
    /// location's stored ones.
    bool checkLocationChanged(int location, const LocationLookupRecord& record) const;

    void timedIncrementLocationLookupIndicator() override;
    void incrementLocationLookupIndicator() override;
    void finishLocationLookupIndicator() override;

    int lookingUpLocation() const { return looking_up_location_; }

private:
    void notFound(const QString& search);
    void restoreAfterLookup();
    /// The locations' names as the settings hold them.
    void showNames();
    void moveBar(int location, int steps);
    PositionFields latitudeFields() const;
    PositionFields longitudeFields() const;
    void showFields(const PositionFields& f, QSpinBox* degrees, QSpinBox* minutes,
                    QSpinBox* hundredths, QComboBox* menu);
    void syncSettings();

    LocationsPaneHost& host_;
    std::array<QLabel*, 3> shownNames_{};
    std::array<QLineEdit*, 3> names_{};  ///< the search texts
    std::array<QPushButton*, 3> sources_{};
    std::array<QProgressBar*, 3> bars_{};
    QSpinBox* latDegrees_ = nullptr;
    QSpinBox* latMinutes_ = nullptr;
    QSpinBox* latMinutesH_ = nullptr;
    QComboBox* latNorthSouth_ = nullptr;
    QSpinBox* longDegrees_ = nullptr;
    QSpinBox* longMinutes_ = nullptr;
    QSpinBox* longMinutesH_ = nullptr;
    QComboBox* longEastWest_ = nullptr;
    QDoubleSpinBox* elevation_ = nullptr;
    QLabel* stored_ = nullptr;
    int looking_up_location_ = 0;
    int decoders_ = 0;      ///< n of the running (or last) lookup
    bool showing_ = false;  ///< true while the pane sets its own controls
};

}  // namespace qnd::prefs

/*
 * Lets the user name the station, look up two other places and set the station's position. A
 * lookup runs from handleLocationChange through the host's get_location to a record, whose sources
 * are compared with the stored ones before they replace them; the host then initialises the
 * location and updates the weather. The host's timer is started at the beginning of a lookup and
 * has to be stopped on each way out. Position edits take a separate path: a changed field stores
 * the whole position, and showing_ holds that back while the fields are being filled from the
 * settings.
 */
#include "ui/prefs/locations/LocationsPane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/locations/LocationsPaneHost.h"

namespace qnd::prefs {
namespace {

namespace key = qnd::setting;

/// The program's string table; a text it lacks shows as it is.
QString uiText(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

/// A table text with its one "%@" filled.
QString uiText(const char* text, const QString& arg) {
    // The argument goes in by plain replacement, so a percent sign in a place name is not taken
    // for a placeholder.
    QString out = uiText(text);
    out.replace(QLatin1String("%@"), arg);
    return out;
}

/// The question asked when a location's sources changed. "LocCheck" is a key, not a
/// text: without a table entry its English text is this one.
QString locationCheckText() {
    // Getting the key itself back is the sign that the table has no entry.
    const QString table = uiText("LocCheck");
    if (table != QLatin1String("LocCheck")) return table;
    return QStringLiteral(
        "The sources of this location have changed. Keep the data already stored for it "
        "(the new place's samples are added to them), or delete them and start afresh?");
}

// Locations count from 0 in the code and from 1 in control names: "source%1Button" with location 0
// gives "source1Button".
QString controlName(const char* stem, int location) {
    return QString::fromLatin1(stem).arg(location + 1);
}

QString nameFieldName(int location) {
    // The first field's name has no number: location 0 gives "locationText" and location 1 gives
    // "location2Text".
    return location == 0 ? QStringLiteral("locationText") : controlName("location%1Text", location);
}

// The grid's columns.
enum Column { kNumber, kName, kSearch, kLookUp, kBar, kSource, kForget };

// With keyboard tracking off, valueChanged comes when an entry is finished and not after each
// digit. Typing 52 would otherwise first store a position at 5 degrees and work out the sun times
// for it.
QSpinBox* positionSpin(const QString& name, int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, maximum);
    spin->setKeyboardTracking(false);
    return spin;
}

// The order of the items is a rule: index 0 is north or east, index 1 south or west.
// latitudeFields, longitudeFields and showFields rely on it.
QComboBox* hemisphereMenu(const QString& name, const QString& positive, const QString& negative,
                          QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    menu->addItem(positive);
    menu->addItem(negative);
    return menu;
}

}  // namespace

// Latitude and longitude are not rows here, since each is put together from three spin boxes and a
// menu; setupLatLong and handleLatLongAlt convert them.
BindingTable LocationsPane::bindings() {
    BindingTable table;
    for (int i = 0; i < 3; ++i) table.push_back(text(nameFieldName(i), key::Locationsearch(i + 1)));
    table.push_back(number(QStringLiteral("elevation"), key::locElevation));
    return table;
}

LocationsPane::LocationsPane(PaneContext context, LocationsPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(context), parent), host_(host) {
    auto* layout = new QVBoxLayout(this);

    auto* places = new QGroupBox(uiText("Locations"), this);
    auto* grid = new QGridLayout(places);
    // Each location by the name every other window gives it, beside the text its
    // lookup searches for (an airport's code for the places read from the internet).
    grid->addWidget(new QLabel(uiText("Name"), places), 0, kName);
    grid->addWidget(new QLabel(uiText("Search text"), places), 0, kSearch);
    // The handlers count differently: handleLocationChange takes 1..3, while handleSourceButton
    // and forgetLocation take 0..2. Location 0 is the station itself, hence its buttons Set and
    // Delete Data in place of Look Up and Forget.
    for (int i = 0; i < 3; ++i) {
        const int row = i + 1;
        grid->addWidget(new QLabel(uiText("Location %1").arg(i + 1), places), row, kNumber);

        shownNames_[i] = new QLabel(places);
        shownNames_[i]->setObjectName(controlName("location%1Name", i));
        grid->addWidget(shownNames_[i], row, kName);

        names_[i] = new QLineEdit(places);
        names_[i]->setObjectName(nameFieldName(i));
        grid->addWidget(names_[i], row, kSearch);
        // The text takes effect on Return or the button, not on leaving the field, so an
        // unfinished text does not start a lookup.
        connect(names_[i], &QLineEdit::returnPressed, this,
                [this, i] { handleLocationChange(i + 1); });

        auto* lookUp = new QPushButton(i == 0 ? uiText("Set") : uiText("Look Up"), places);
        lookUp->setObjectName(controlName("lookUp%1Button", i));
        grid->addWidget(lookUp, row, kLookUp);
        connect(lookUp, &QPushButton::clicked, this, [this, i] { handleLocationChange(i + 1); });

        bars_[i] = new QProgressBar(places);
        bars_[i]->setObjectName(controlName("lookUp%1Indicator", i));
        bars_[i]->setTextVisible(false);
        // A provisional range; handleLocationChange widens it to suit the number of decoders.
        bars_[i]->setRange(0, kBarScale);
        bars_[i]->setValue(0);
        grid->addWidget(bars_[i], row, kBar);

        sources_[i] = new QPushButton(uiText("Source"), places);
        sources_[i]->setObjectName(controlName("source%1Button", i));
        grid->addWidget(sources_[i], row, kSource);
        connect(sources_[i], &QPushButton::clicked, this, [this, i] { handleSourceButton(i); });

        auto* forget = new QPushButton(i == 0 ? uiText("Delete Data") : uiText("Forget"), places);
        forget->setObjectName(controlName("forget%1Button", i));
        grid->addWidget(forget, row, kForget);
        connect(forget, &QPushButton::clicked, this, [this, i] { forgetLocation(i); });
    }
    grid->setColumnStretch(kName, 2);
    grid->setColumnStretch(kSearch, 2);
    grid->setColumnStretch(kBar, 1);
    // What the last Set or lookup stored, so that the user sees it took.
    stored_ = new QLabel(places);
    stored_->setObjectName(QStringLiteral("locationStored"));
    stored_->setWordWrap(true);
    grid->addWidget(stored_, 4, kNumber, 1, kForget + 1);
    layout->addWidget(places);

    auto* position = new QGroupBox(uiText("Station position"), this);
    auto* form = new QFormLayout(position);
    // Creates the controls of one coordinate, hands them back through the reference parameters and
    // returns their row. The boxes read as degrees and decimal minutes: 52, 31 and 25 stand for
    // 52° 31.25′. The stem "lat" or "long" gives the object names, such as "latMinutesH", and also
    // decides the name of the hemisphere menu.
    auto coordinateRow = [&](QSpinBox*& degrees, QSpinBox*& minutes, QSpinBox*& hundredths,
                             QComboBox*& menu, const char* stem, int maxDegrees,
                             const QString& positive, const QString& negative) {
        const QString s = QString::fromLatin1(stem);
        degrees = positionSpin(s + QStringLiteral("Degrees"), maxDegrees, position);
        minutes = positionSpin(s + QStringLiteral("Minutes"), 59, position);
        hundredths = positionSpin(s + QStringLiteral("MinutesH"), 99, position);
        menu = hemisphereMenu(s == QLatin1String("lat") ? QStringLiteral("latNorthSouth")
                                                        : QStringLiteral("longEastWest"),
                              positive, negative, position);
        auto* row = new QHBoxLayout;
        row->addWidget(degrees);
        row->addWidget(new QLabel(QStringLiteral("°"), position));
        row->addWidget(minutes);
        row->addWidget(new QLabel(QStringLiteral("."), position));
        row->addWidget(hundredths);
        row->addWidget(new QLabel(QStringLiteral("′"), position));
        row->addWidget(menu);
        row->addStretch();
        return row;
    };
    form->addRow(uiText("Latitude"),
                 coordinateRow(latDegrees_, latMinutes_, latMinutesH_, latNorthSouth_, "lat", 90,
                               uiText("North"), uiText("South")));
    form->addRow(uiText("Longitude"),
                 coordinateRow(longDegrees_, longMinutes_, longMinutesH_, longEastWest_, "long",
                               180, uiText("East"), uiText("West")));
    elevation_ = new QDoubleSpinBox(position);
    elevation_->setObjectName(QStringLiteral("elevation"));
    elevation_->setRange(-1000.0, 10000.0);
    elevation_->setDecimals(2);
    elevation_->setKeyboardTracking(false);
    form->addRow(uiText("Elevation"), elevation_);
    auto* map = new QPushButton(uiText("Show on Map"), position);
    map->setObjectName(QStringLiteral("showLocation"));
    form->addRow(QString(), map);
    layout->addWidget(position);
    layout->addStretch();

    // Spin boxes send valueChanged for changes made by code as well, so showing_ has to be tested.
    // The two menus below use activated, which comes from the user alone, and need no test.
    for (QSpinBox* spin :
         {latDegrees_, latMinutes_, latMinutesH_, longDegrees_, longMinutes_, longMinutesH_}) {
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (!showing_) handleLatLongAlt();
        });
    }
    for (QComboBox* menu : {latNorthSouth_, longEastWest_})
        connect(menu, &QComboBox::activated, this, [this] { handleLatLongAlt(); });
    connect(elevation_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!showing_) handleLatLongAlt();
    });
    connect(map, &QPushButton::clicked, this, [this] { showLocation(); });
}

QString LocationsPane::title() const {
    return uiText("Locations");
}

void LocationsPane::load(LoadGroup group) {
    // Filling the search fields does not send returnPressed, so loading starts no lookup.
    if (group == LoadGroup::LocationNames) {
        for (int i = 0; i < 3; ++i)
            names_[i]->setText(ctx_.settings.get(key::Locationsearch(i + 1)));
        showNames();
    } else if (group == LoadGroup::LatLong) {
        setupLatLong();
    }
}

void LocationsPane::save(SaveStep step) {
    // No text is written at this step: the search text is stored when a lookup starts and the
    // position as it is edited. Just the Source buttons are brought up to date.
    if (step == SaveStep::SpeechAndSources) checkSourcesEnabledState();
}

void LocationsPane::showNames() {
    // Shows the name stored for the location, which for a looked-up place is the one in the record
    // and may differ from the search text beside it.
    for (int i = 0; i < 3; ++i) shownNames_[i]->setText(ctx_.settings.get(key::Location(i + 1)));
}

void LocationsPane::syncSettings() {
    // A failed write is logged and the caller carries on; the new values are still in the settings
    // object.
    if (!ctx_.settings.synchronize())
        ctx_.log(uiText("Couldn't write the settings file %@.", ctx_.settings.filePath()));
}

// ---- Lookup ----

void LocationsPane::handleLocationChange(int tag) {
    // For location 1 this names the station; for 2 and 3 it runs the lookup. The paths that end
    // early go through notFound or restoreAfterLookup, or stop the timer themselves. A new early
    // return after startLocationLookupTimer has to do the same, or the timer keeps moving the bar.
    const int i = tag - 1;
    if (i < 0 || i > 2) return;
    // The bar has one unit of kBarScale per decoder and one more, so three decoders give four
    // units. The lower limit of 0 keeps the range valid if the host returns a negative number.
    decoders_ = std::max(0, host_.getNumberOfDecoders());
    for (QProgressBar* bar : bars_) {
        bar->setRange(0, (decoders_ + 1) * kBarScale);
        bar->setValue(0);
    }
    // A fifth of a unit shows at once that the lookup has begun.
    moveBar(i, kBarScale / 5);
    host_.startLocationLookupTimer();

    stored_->clear();
    const QString search = names_[i]->text();
    // Stored before the outcome is known, so a text that finds nothing is still in its field after
    // restoreAfterLookup and can be corrected.
    ctx_.settings.set(key::Locationsearch(i + 1), search);
    // An empty or one-character text counts as not found, for the station's name as well, and does
    // not reach the host.
    if (search.size() < 2) {
        notFound(search);
        return;
    }
    // Tells the progress methods which bar to move, so it has to be set before get_location runs.
    looking_up_location_ = i;

    if (i == 0) {
        // The station's own place is named, not looked up.
        ctx_.settings.set(key::LocationInUse(1), true);
        ctx_.settings.set(key::Location(1), search);
        syncSettings();
        showNames();
        stored_->setText(uiText("Location 1 is now named '%@'; its position is stored.", search));
        checkSourcesEnabledState();
        // Stores the position shown in the fields together with the name and has the sun times
        // worked out again.
        handleLatLongAlt();
        host_.forceKeyRedraw();
        // The timer stops before the bar is filled; a tick on a full bar would make it fall back.
        host_.stopLocationLookupTimer();
        // Nothing is looked up: the bar shows the step as done, not as under way.
        finishLocationLookupIndicator();
        host_.updateStats();
        return;
    }

    // No record means that nothing was found, and the user is told. A record without acceptance
    // means that the user did not confirm a choice, and the page is restored without a message.
    const std::optional<LocationLookupRecord> record = host_.get_location(search, i);
    if (!record) {
        notFound(search);
        return;
    }
    if (record->accepted != 1) {
        restoreAfterLookup();
        return;
    }

    bool deleted = false;
    // This must come before the settings are written, as it compares the record with the old ones.
    // A place with a source that replaces a forgotten location counts as changed, since forgetting
    // emptied the addresses.
    if (checkLocationChanged(i, *record)) {
        // ask answers true for the first of its two button texts, so true keeps the data here and
        // means Cancel in forgetLocation. Swapping the texts without the test would delete what
        // the user wanted to keep.
        const bool keep =
            ctx_.dialogs.ask(uiText("Location Change Check"), locationCheckText(),
                             uiText("Keep Old Data"), uiText("Delete Old Data"), false);
        if (!keep) {
            host_.eraseLocation(i);
            deleted = true;
        }
    }

    const int n = i + 1;
    Defaults& s = ctx_.settings;
    // The whole record is stored, empty sources included, so that no address of the previous place
    // survives in the second or third slot. It is also written before the host initialises the
    // location below.
    s.set(key::LocationInUse(n), true);
    s.set(key::Location(n), record->loc_name);
    s.set(key::Location_URL(n), record->loc_url1);
    s.set(key::LocationdecoderName(n), record->decoderName1);
    s.set(key::Location_URL2(n), record->loc_url2);
    s.set(key::LocationdecoderName2(n), record->decoderName2);
    s.set(key::Location_URL3(n), record->loc_url3);
    s.set(key::LocationdecoderName3(n), record->decoderName3);
    syncSettings();
    showNames();
    // The number is filled in first and the name last, so that a name containing something like %1
    // stays as it is.
    QString done = uiText("Location %1 is now '%@'.").arg(n);
    stored_->setText(done.replace(QLatin1String("%@"), record->loc_name));

    // Needed only after an erase; kept data stays in place and the new samples join it. Creation
    // has to precede initLocation.
    if (deleted) host_.createLocation(i);
    host_.initLocation(i);
    host_.initStatsManager(i);
    host_.changeJournalLocation();

    host_.forceKeyRedraw();
    host_.stopLocationLookupTimer();
    checkSourcesEnabledState();
    host_.setImmediateDecoderUpdate();
    host_.update_weather();
}

void LocationsPane::notFound(const QString& search) {
    // The log gets the text as well as the dialog. Restoring comes after the dialog, so the timer
    // runs until then.
    ctx_.log(uiText("Couldn't find Location Code for %@.", search));
    ctx_.dialogs.inform(
        uiText("Location Error."),
        uiText(
            "Couldn't find location code for '%@'. Being a little less specific sometimes helps.",
            search),
        false);
    restoreAfterLookup();
}

void LocationsPane::restoreAfterLookup() {
    // Puts the stored search texts back into the three fields. Text typed into another field but
    // not yet submitted is dropped by this.
    for (int i = 0; i < 3; ++i) names_[i]->setText(ctx_.settings.get(key::Locationsearch(i + 1)));
    host_.forceKeyRedraw();
    host_.stopLocationLookupTimer();
    checkSourcesEnabledState();
}

bool LocationsPane::checkLocationChanged(int location, const LocationLookupRecord& record) const {
    // Sources are compared slot by slot, so the same two sources in swapped order count as a
    // change. The place's name is not compared: a new name with the same sources raises no
    // question.
    const int n = location + 1;
    const Defaults& s = ctx_.settings;
    return record.loc_url1 != s.get(key::Location_URL(n)) ||
           record.decoderName1 != s.get(key::LocationdecoderName(n)) ||
           record.loc_url2 != s.get(key::Location_URL2(n)) ||
           record.decoderName2 != s.get(key::LocationdecoderName2(n)) ||
           record.loc_url3 != s.get(key::Location_URL3(n)) ||
           record.decoderName3 != s.get(key::LocationdecoderName3(n));
}

// ---- Progress ----

void LocationsPane::moveBar(int location, int steps) {
    QProgressBar* bar = bars_[static_cast<std::size_t>(location)];
    // A progress bar ignores a value past its maximum; the last step fills it instead.
    bar->setValue(std::clamp(bar->value() + steps, bar->minimum(), bar->maximum()));
}

// Advances by a fiftieth of a unit per tick. With three decoders the bar has four units; a tick
// that would pass 3.9 sets it back to 2, so it keeps moving while an answer is awaited. With no
// decoders the sum would be negative, and the maximum with 0 makes it start again from the left.
void LocationsPane::timedIncrementLocationLookupIndicator() {
    QProgressBar* bar = bars_[static_cast<std::size_t>(looking_up_location_)];
    const int next = bar->value() + kBarScale / 50;
    // The timer alone never fills the bar: near the end it falls back a whole unit.
    if (next > (decoders_ + 1) * kBarScale - kBarScale / 10)
        bar->setValue(std::max(0, (decoders_ - 1) * kBarScale));
    else
        bar->setValue(next);
}

void LocationsPane::incrementLocationLookupIndicator() {
    // One whole unit, whatever the timer has added in the meantime; moveBar stops at the end of
    // the bar.
    moveBar(looking_up_location_, kBarScale);
}

void LocationsPane::finishLocationLookupIndicator() {
    QProgressBar* bar = bars_[static_cast<std::size_t>(looking_up_location_)];
    bar->setValue(bar->maximum());
}

// ---- Forget, clear, sources ----

void LocationsPane::forgetLocation(int tag) {
    // For the station, the stored data is deleted and set up anew while its name and settings
    // stay. For the other two, the settings are cleared and the location is no longer in use. A
    // location not in use is left alone, without a question.
    if (tag < 0 || tag > 2) return;
    const int n = tag + 1;
    if (!ctx_.settings.get(key::LocationInUse(n))) return;

    const QString name = ctx_.settings.get(key::Location(n));
    // True means Cancel, the first button text, so the data goes only when the second one is
    // chosen.
    const bool cancelled =
        tag == 0 ? ctx_.dialogs.ask(
                       QStringLiteral("Delete Station Data"),
                       uiText("Are you sure you want to delete all station data for '%@'?", name),
                       uiText("Cancel"), uiText("OK"), false)
                 : ctx_.dialogs.ask(QStringLiteral("Forget Location"),
                                    uiText("Are you sure you want to forget '%@'?", name),
                                    uiText("Cancel"), uiText("OK"), false);
    if (cancelled) return;

    if (tag == 0) {
        // The three calls belong in this order: the old store is removed, an empty one created,
        // and the location initialised on it.
        host_.eraseLocation(0);
        host_.createLocation(0);
        host_.initLocation(0);
    } else {
        // clear_location changes settings and not widgets, so the search field is emptied here and
        // the name label by showNames.
        names_[static_cast<std::size_t>(tag)]->clear();
        clear_location(tag);
        showNames();
    }
    checkSourcesEnabledState();
    host_.force_redraw(true);
    if (tag == 0) {
        host_.setImmediateDecoderUpdate();
        host_.update_weather();
    }
}

void LocationsPane::clear_location(int location) {
    if (location < 0 || location > 2) return;
    const int n = location + 1;
    Defaults& s = ctx_.settings;
    s.set(key::Location_URL(n), QString());
    s.set(key::Location_URL2(n), QString());
    s.set(key::Location_URL3(n), QString());
    s.set(key::Location(n), QString());
    s.set(key::Locationsearch(n), QString());
    // Marks the slot as free: checkSourcesEnabledState then disables its Source button, and
    // forgetLocation passes it over until a new lookup is accepted.
    s.set(key::LocationInUse(n), false);
}

void LocationsPane::checkSourcesEnabledState() {
    for (int i = 0; i < 3; ++i)
        sources_[i]->setEnabled(ctx_.settings.get(key::LocationInUse(i + 1)));
}

void LocationsPane::handleSourceButton(int tag) {
    // A tag other than 0 or 1 is taken as the third location. The first address that is not empty
    // is opened, so a place with just its second source still has a page to show.
    const int n = (tag == 0 || tag == 1) ? tag + 1 : 3;
    const Defaults& s = ctx_.settings;
    QString address = s.get(key::Location_URL(n));
    if (address.isEmpty()) address = s.get(key::Location_URL2(n));
    if (address.isEmpty()) address = s.get(key::Location_URL3(n));
    if (!ctx_.openUrl(QUrl(address)))
        ctx_.log(uiText("Couldn't open the source page '%@'.", address));
}

// ---- Position ----

PositionFields LocationsPane::latitudeFields() const {
    // Index 1 of the hemisphere menu is south here and west in longitudeFields; the numbers
    // themselves carry no sign.
    return {latDegrees_->value(), latMinutes_->value(), latMinutesH_->value(),
            latNorthSouth_->currentIndex() == 1};
}

PositionFields LocationsPane::longitudeFields() const {
    return {longDegrees_->value(), longMinutes_->value(), longMinutesH_->value(),
            longEastWest_->currentIndex() == 1};
}

void LocationsPane::handleLatLongAlt() {
    Defaults& s = ctx_.settings;
    // A change in one field stores latitude, longitude and elevation together and marks the
    // position as set. The settings have to be written before the host works out the sun times.
    s.setAs<int>(key::locationSet, 1);
    s.set(key::locLatitude, positionValue(latitudeFields()));
    s.set(key::locLongitude, positionValue(longitudeFields()));
    s.set(key::locElevation, static_cast<float>(elevation_->value()));
    host_.calcSunSetRiseTimes();
}

void LocationsPane::showFields(const PositionFields& f, QSpinBox* degrees, QSpinBox* minutes,
                               QSpinBox* hundredths, QComboBox* menu) {
    // Each setValue that changes a box sends valueChanged, so the caller must have showing_ set.
    // Otherwise the first box filled would store a position made half of new fields and half of
    // old ones.
    degrees->setValue(f.degrees);
    minutes->setValue(f.minutes);
    hundredths->setValue(f.hundredths);
    menu->setCurrentIndex(f.southOrWest ? 1 : 0);
}

void LocationsPane::setupLatLong() {
    // Stays set until the last field is filled; elevation is covered too, because its signal
    // stores the whole position.
    showing_ = true;
    const Defaults& s = ctx_.settings;
    elevation_->setValue(s.get(key::locElevation));
    // Read as a float and cut: an older file may hold the position with a fraction.
    showFields(positionFields(static_cast<int>(s.getAs<float>(key::locLatitude))), latDegrees_,
               latMinutes_, latMinutesH_, latNorthSouth_);
    showFields(positionFields(static_cast<int>(s.getAs<float>(key::locLongitude))), longDegrees_,
               longMinutes_, longMinutesH_, longEastWest_);
    showing_ = false;
}

void LocationsPane::showLocation() {
    // Uses the fields as they stand on the page, converted to degrees; just the map's host comes
    // from the settings.
    const QUrl url = mapUrl(ctx_.settings.get(key::mapHost), positionDegrees(latitudeFields()),
                            positionDegrees(longitudeFields()));
    if (!ctx_.openUrl(url)) ctx_.log(uiText("Couldn't open the map '%@'.", url.toString()));
}

}  // namespace qnd::prefs

/*
 * Builds the pane for units, dock icon, colours, gauge look and rain season, and moves values
 * between its controls and the settings. A table pairs control names with setting keys, and
 * loading and saving look rows up there by name. User actions run a handler that stores the values
 * first and then asks the host to apply them. A shared flag, raised while the pane fills its own
 * controls, keeps spin boxes and sliders from running those handlers. Controls without a handler
 * are written by the save pass.
 */
#include "ui/prefs/display/DisplayPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/display/DisplayPaneHost.h"

namespace qnd::prefs {
namespace {

namespace key = qnd::setting;

/// The program's string table; a text it lacks shows as it is.
QString uiText(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

// The result serves both as the widget's object name and as the row's name in the binding table.
// The two must be spelled alike, as loadRows and saveRows pass over an unknown name without a
// message.
QString name(const char* control) {
    return QString::fromLatin1(control);
}

constexpr const char* kUnitMenus[] = {
    "temperatureUnitsMenu",   "dewpointUnitsMenu",      "pressureUnitsMenu", "windspeedUnitsMenu",
    "winddirectionUnitsMenu", "precipitationUnitsMenu", "heightUnitsMenu",   "timeUnitsMenu"};

// build reads this list in step with its dockLabels, so entry i here belongs to label i there: the
// fourth, dockShowWindchill, gets "Wind chill". Add or move entries in both.
constexpr const char* kDockBoxes[] = {
    "dockShowTemperature",   "dockShowPressure",  "dockShowDewpoint",
    "dockShowWindchill",     "dockShowWindspeed", "dockShowWinddirection",
    "dockShowPrecipitation", "dockShowTime",      "dockShowCurrent"};

constexpr const char* kLookBoxes[] = {"GaugeShadowsCB",     "GraphShadowsCB",   "GustDotsCB",
                                      "blueThermometersCB", "LiveWindVectorCB", "HighResGraphsCB"};

ColourKeys locationColour(int n) {
    return {key::LocationColourRed(n), key::LocationColourGreen(n), key::LocationColourBlue(n)};
}

QComboBox* addMenu(QFormLayout* form, const char* control, const QString& label,
                   const QStringList& items) {
    auto* menu = new QComboBox;
    menu->setObjectName(name(control));
    menu->addItems(items);
    form->addRow(label, menu);
    return menu;
}

QCheckBox* addBox(QFormLayout* form, const char* control, const QString& label) {
    auto* box = new QCheckBox(label);
    box->setObjectName(name(control));
    form->addRow(box);
    return box;
}

/// A field that takes a typed fraction but holds whole numbers: it shows what it
/// holds without a decimal part, as the setting stores it ("95", not "95.0").
class WholeNumberField final : public QDoubleSpinBox {
public:
    // With one decimal allowed, 95.0 equals its truncated value and is shown as "95", while 95.5
    // does not and keeps its decimal.
    QString textFromValue(double value) const override {
        const bool whole = value == std::trunc(value);
        return locale().toString(value, 'f', whole ? 0 : decimals());
    }
};

void placeNumber(QFormLayout* form, QDoubleSpinBox* spin, const char* control, const QString& label,
                 double minimum, double maximum, int decimals) {
    spin->setObjectName(name(control));
    spin->setRange(minimum, maximum);
    spin->setDecimals(decimals);
    // Without this, valueChanged would fire at each keystroke: typing 60 into the redraw field
    // would store 6 on the way and restart the timer with it. Now typed text counts once the user
    // presses Enter or leaves the field.
    spin->setKeyboardTracking(false);
    form->addRow(label, spin);
}

QDoubleSpinBox* addNumber(QFormLayout* form, const char* control, const QString& label,
                          double minimum, double maximum, int decimals) {
    auto* spin = new QDoubleSpinBox;
    placeNumber(form, spin, control, label, minimum, maximum, decimals);
    return spin;
}

QDoubleSpinBox* addWholeNumber(QFormLayout* form, const char* control, const QString& label,
                               double minimum, double maximum) {
    auto* spin = new WholeNumberField;
    placeNumber(form, spin, control, label, minimum, maximum, 1);
    return spin;
}

ColourWell* addWell(QFormLayout* form, const char* control, const QString& label) {
    auto* well = new ColourWell;
    well->setObjectName(name(control));
    form->addRow(label, well);
    return well;
}

FloatSlider* addSlider(QFormLayout* form, const char* control, const QString& label) {
    auto* slider = new FloatSlider(0.0, 1.0, 1000);
    slider->setObjectName(name(control));
    slider->setOrientation(Qt::Horizontal);
    form->addRow(label, slider);
    return slider;
}

}  // namespace

// Each name must match the object name that build gives the control. The key cannot be derived
// from it: floatingGraphicMenu goes to floaterLocation, and HighResGraphsCB to HighResGraphs.
BindingTable DisplayPane::bindings() {
    BindingTable t;
    // Units.
    t.push_back(menu(name("temperatureUnitsMenu"), key::temperatureUnitsMenu));
    t.push_back(menu(name("dewpointUnitsMenu"), key::dewpointUnitsMenu));
    t.push_back(menu(name("pressureUnitsMenu"), key::pressureUnitsMenu));
    t.push_back(menu(name("windspeedUnitsMenu"), key::windspeedUnitsMenu));
    t.push_back(menu(name("winddirectionUnitsMenu"), key::winddirectionUnitsMenu));
    t.push_back(menu(name("precipitationUnitsMenu"), key::precipitationUnitsMenu));
    t.push_back(menu(name("heightUnitsMenu"), key::heightUnitsMenu));
    t.push_back(menu(name("timeUnitsMenu"), key::timeUnitsMenu));
    t.push_back(checkBox(name("lockTempDew"), key::lockTempDew));
    // Dock icon and floating picture.
    t.push_back(checkBox(name("dockShowTemperature"), key::dockShowTemperature));
    t.push_back(checkBox(name("dockShowPressure"), key::dockShowPressure));
    t.push_back(checkBox(name("dockShowDewpoint"), key::dockShowDewpoint));
    t.push_back(checkBox(name("dockShowWindchill"), key::dockShowWindchill));
    t.push_back(checkBox(name("dockShowWindspeed"), key::dockShowWindspeed));
    t.push_back(checkBox(name("dockShowWinddirection"), key::dockShowWinddirection));
    t.push_back(checkBox(name("dockShowPrecipitation"), key::dockShowPrecipitation));
    t.push_back(checkBox(name("dockShowTime"), key::dockShowTime));
    t.push_back(checkBox(name("dockShowCurrent"), key::dockShowCurrent));
    t.push_back(menu(name("dockShowLocationMenu"), key::dockShowLocationMenu));
    t.push_back(
        {name("dockUpdateTimeField"), ControlKind::Number, key::dockUpdateTime, std::nullopt});
    t.push_back(menu(name("floatingGraphicMenu"), key::floaterLocation));
    // Colours and graph look.
    t.push_back(colour(name("location1Colour"), locationColour(1)));
    t.push_back(colour(name("location2Colour"), locationColour(2)));
    t.push_back(colour(name("location3Colour"), locationColour(3)));
    t.push_back(
        colour(name("backgroundColour"),
               {key::backgroundColourRed, key::backgroundColourGreen, key::backgroundColourBlue}));
    t.push_back(slider(name("backgroundAlpha"), key::backgroundAlpha));
    t.push_back(slider(name("foregroundAlpha"), key::foregroundAlpha));
    t.push_back(number(name("graphLineWidth"), key::graphLineWidth));
    t.push_back(
        colour(name("dockTextColour"), {key::dockTextRed, key::dockTextGreen, key::dockTextBlue}));
    t.push_back(colour(name("gaugeBackgroundColour"),
                       {key::gaugeBackgroundColourRed, key::gaugeBackgroundColourGreen,
                        key::gaugeBackgroundColourBlue}));
    t.push_back(checkBox(name("useGraphColorCB"), key::useGraphColorCB));
    t.push_back(menu(name("missingDataStyleMenu"), key::missingDataStyle));
    t.push_back(colour(
        name("missingDataColour"),
        {key::missingDataColourRed, key::missingDataColourGreen, key::missingDataColourBlue}));
    // Look options.
    t.push_back(checkBox(name("GaugeShadowsCB"), key::GaugeShadowsCB));
    t.push_back(checkBox(name("GraphShadowsCB"), key::GraphShadowsCB));
    t.push_back(checkBox(name("GustDotsCB"), key::GustDotsCB));
    t.push_back(checkBox(name("blueThermometersCB"), key::blueThermometersCB));
    t.push_back(checkBox(name("LiveWindVectorCB"), key::LiveWindVectorCB));
    t.push_back(checkBox(name("HighResGraphsCB"), key::HighResGraphs));
    t.push_back(number(name("tempGaugeMaxF"), key::tempGaugeMaxF));
    t.push_back(number(name("tempGaugeMaxC"), key::tempGaugeMaxC));
    t.push_back(checkBox(name("ShowSolar"), key::ShowSolar));
    // Rain season.
    t.push_back(menuByTag(name("rainSeasonStartMonthMenu"), key::rainSeasonStartMonth));
    t.push_back(number(name("rainSeasonOffset"), key::rainSeasonOffset));
    t.push_back(number(name("rainAnnualOffset"), key::rainAnnualOffset));
    return t;
}

// The context is moved into the base, so code from here on must use ctx_. The table is filled
// before build runs, as the handlers connected there look up their rows in it.
DisplayPane::DisplayPane(PaneContext context, DisplayPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(context), parent), host_(host), table_(bindings()) {
    build();
}

// Creates the controls group by group, then connects them. A control starts without a parent and
// gets one when its row joins a layout installed on a group box; the group boxes in turn move
// under content.
void DisplayPane::build() {
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);

    // Units.
    auto* units = new QGroupBox(uiText("Units"));
    auto* uf = new QFormLayout(units);
    // One list serves both temperature menus, so the same index means the same unit in each;
    // applyTempDewLock copies an index from one to the other and depends on that.
    const QStringList temps{uiText("°C"), uiText("°F")};
    temperatureUnits_ = addMenu(uf, "temperatureUnitsMenu", uiText("Temperature"), temps);
    dewpointUnits_ = addMenu(uf, "dewpointUnitsMenu", uiText("Dew point"), temps);
    lockTempDew_ = addBox(uf, "lockTempDew", uiText("Dew point in the temperature unit"));
    addMenu(uf, "pressureUnitsMenu", uiText("Pressure"),
            {uiText("mb"), uiText("inHg"), uiText("hPa")});
    addMenu(uf, "windspeedUnitsMenu", uiText("Wind speed"),
            {uiText("km/h"), uiText("MPH"), uiText("Knots"), uiText("m/s")});
    addMenu(uf, "winddirectionUnitsMenu", uiText("Wind direction"),
            {uiText("Degrees"), uiText("Compass (N, NNE)"), uiText("Compass (North, ...)")});
    addMenu(uf, "precipitationUnitsMenu", uiText("Rain"), {uiText("mm"), uiText("in")});
    addMenu(uf, "heightUnitsMenu", uiText("Cloud base"), {uiText("Metres"), uiText("Feet")});
    addMenu(uf, "timeUnitsMenu", uiText("Clock"), {uiText("12-hour"), uiText("24-hour")});
    grid->addWidget(units, 0, 0);

    // The readings' icon (the tray icon, or the window icon on a desktop without a
    // tray) and the floating picture.
    auto* dock = new QGroupBox(uiText("Tray icon and floating picture"));
    auto* df = new QFormLayout(dock);
    const char* dockLabels[] = {"Temperature", "Pressure",   "Dew point",
                                "Wind chill",  "Wind speed", "Wind direction",
                                "Rain",        "Time",       "Current conditions"};
    for (std::size_t i = 0; i < std::size(kDockBoxes); ++i)
        addBox(df, kDockBoxes[i], uiText(dockLabels[i]));
    const QStringList locations{uiText("Location 1"), uiText("Location 2"), uiText("Location 3")};
    addMenu(df, "dockShowLocationMenu", uiText("Tray icon shows"), locations);
    dockUpdateTime_ =
        addNumber(df, "dockUpdateTimeField", uiText("Redraw every (s)"), 1.0, 3600.0, 1);
    // "None" takes index 0 and pushes the locations up by one, so "Location 2" is item 2 here but
    // item 1 in the tray icon menu above.
    floatingGraphic_ = addMenu(df, "floatingGraphicMenu", uiText("Floating picture"),
                               QStringList{uiText("None")} + locations);
    grid->addWidget(dock, 0, 1);

    // Colours.
    auto* colours = new QGroupBox(uiText("Colours"));
    auto* cf = new QFormLayout(colours);
    addWell(cf, "location1Colour", uiText("Location 1"));
    addWell(cf, "location2Colour", uiText("Location 2"));
    addWell(cf, "location3Colour", uiText("Location 3"));
    addWell(cf, "backgroundColour", uiText("Graph background"));
    addSlider(cf, "backgroundAlpha", uiText("Background opacity"));
    addSlider(cf, "foregroundAlpha", uiText("Line opacity"));
    addNumber(cf, "graphLineWidth", uiText("Line width"), 0.1, 10.0, 2)->setSingleStep(0.1);
    dockTextColour_ = addWell(cf, "dockTextColour", uiText("Tray icon text"));
    addWell(cf, "gaugeBackgroundColour", uiText("Gauge background"));
    useGraphColor_ = addBox(cf, "useGraphColorCB", uiText("Colour dotted repeated readings"));
    // The graphs break their lines where there is no reading whatever the style; the
    // style says how repeated readings (a sample given up, stored again with the last
    // known values) are drawn. Any style but the first draws them dotted: the third
    // item stands for a stored 2 and is not offered.
    QComboBox* styles =
        addMenu(cf, "missingDataStyleMenu", uiText("Missing data style"),
                {uiText("Gaps; repeated readings solid"), uiText("Gaps; repeated readings dotted"),
                 uiText("Gaps; repeated readings dotted")});
    // Hiding the row leaves the item in place, so a stored 2 still has an entry to show; only the
    // drop-down list omits it.
    if (auto* list = qobject_cast<QListView*>(styles->view())) list->setRowHidden(2, true);
    missingDataColour_ = addWell(cf, "missingDataColour", uiText("Repeated readings"));
    grid->addWidget(colours, 1, 0);

    // Look options and rain season.
    auto* look = new QGroupBox(uiText("Look"));
    auto* lf = new QFormLayout(look);
    const char* lookLabels[] = {"Gauge shadows",     "Graph shadows",    "Gust dots",
                                "Blue thermometers", "Live wind vector", "High-resolution graphs"};
    for (std::size_t i = 0; i < std::size(kLookBoxes); ++i)
        addBox(lf, kLookBoxes[i], uiText(lookLabels[i]));
    tempGaugeMaxF_ =
        addWholeNumber(lf, "tempGaugeMaxF", uiText("Temperature gauge top (°F)"), -200.0, 300.0);
    tempGaugeMaxC_ =
        addWholeNumber(lf, "tempGaugeMaxC", uiText("Temperature gauge top (°C)"), -100.0, 150.0);
    showSolar_ = addBox(lf, "ShowSolar", uiText("Show the solar gauges"));
    auto* month = new QComboBox;
    month->setObjectName(name("rainSeasonStartMonthMenu"));
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // Each item carries its month as data, 0 for January to 11 for December, for the menuByTag
    // binding of this menu.
    for (int m = 0; m < 12; ++m) month->addItem(uiText(months[m]), m);
    lf->addRow(uiText("Rain season starts in"), month);
    addNumber(lf, "rainSeasonOffset", uiText("Rain season offset"), -100000.0, 100000.0, 2);
    addNumber(lf, "rainAnnualOffset", uiText("Rain year offset"), -100000.0, 100000.0, 2);
    grid->addWidget(look, 1, 1);
    // content must be under the scroll area before the connections below: findChild and
    // findChildren search from the pane down, and until now the controls were not among its
    // descendants.
    scroll->setWidget(content);

    // The actions.
    for (const char* m : kUnitMenus)
        connect(findChild<QComboBox*>(name(m)), &QComboBox::activated, this,
                [this] { handle_units(); });
    // clicked and the menus' activated are not emitted by setChecked or setCurrentIndex, so
    // filling these controls from code does not run the handlers and they need no showing_ test.
    connect(lockTempDew_, &QCheckBox::clicked, this, [this] { handle_units(); });
    // valueChanged is also emitted by setValue, so the handler has to stay out while the pane
    // fills the field; otherwise loading would write the value back and restart the timer.
    connect(dockUpdateTime_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!showing_) handle_icon_update();
    });
    for (ColourWell* well : findChildren<ColourWell*>())
        connect(well, &ColourWell::colourChanged, this, [this, well] { live_colour(well); });
    for (FloatSlider* s : findChildren<FloatSlider*>())
        connect(s, &FloatSlider::valueChanged, this, [this, s] {
            if (!showing_) live_colour(s);
        });
    auto* lineWidth = findChild<QDoubleSpinBox*>(name("graphLineWidth"));
    connect(lineWidth, &QDoubleSpinBox::valueChanged, this, [this, lineWidth] {
        if (!showing_) live_colour(lineWidth);
    });
    auto* style = findChild<QComboBox*>(name("missingDataStyleMenu"));
    connect(style, &QComboBox::activated, this, [this, style] { live_colour(style); });
    connect(useGraphColor_, &QCheckBox::clicked, this, [this] { live_colour(useGraphColor_); });
    for (const char* b : kLookBoxes)
        connect(findChild<QCheckBox*>(name(b)), &QCheckBox::clicked, this,
                [this] { handleMiscOptions2(); });
    for (QDoubleSpinBox* field : {tempGaugeMaxF_, tempGaugeMaxC_})
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!showing_) handleMiscOptions2();
        });
    connect(showSolar_, &QCheckBox::clicked, this, [this] { setShowSolarGauges(); });
}

QString DisplayPane::title() const {
    return uiText("Display");
}

// Fills the named controls with showing_ raised, which keeps the value handlers from writing back.
// The flag is lowered at the end whatever it was before, so code that raises it itself must not
// call this in between; setUp calls it first.
void DisplayPane::loadRows(std::initializer_list<const char*> controls) {
    showing_ = true;
    for (const char* c : controls)
        if (const ControlBinding* row = findBinding(table_, name(c)))
            loadControl(*this, *row, ctx_.settings);
    showing_ = false;
}

void DisplayPane::saveRows(std::initializer_list<const char*> controls) {
    for (const char* c : controls)
        if (const ControlBinding* row = findBinding(table_, name(c)))
            saveControl(*this, *row, ctx_.settings);
}

// A failed write is logged and the caller goes on. The text marks the path with %@, which
// QString::arg does not recognise, hence the replace.
void DisplayPane::syncSettings() {
    if (!ctx_.settings.synchronize())
        ctx_.log(uiText("Couldn't write the settings file %@.")
                     .replace(QLatin1String("%@"), ctx_.settings.filePath()));
}

void DisplayPane::load(LoadGroup group) {
    switch (group) {
        case LoadGroup::Colours:
            loadRows({"location1Colour", "location2Colour", "location3Colour", "backgroundColour",
                      "backgroundAlpha", "foregroundAlpha", "graphLineWidth", "dockTextColour",
                      "gaugeBackgroundColour", "useGraphColorCB", "missingDataStyleMenu",
                      "missingDataColour"});
            // Loading sets the box without a click, so live_colour does not run and the colour
            // well's enabled state has to be set here.
            missingDataColour_->setEnabled(useGraphColor_->isChecked());
            break;
        case LoadGroup::Units:
            loadRows({"temperatureUnitsMenu", "dewpointUnitsMenu", "pressureUnitsMenu",
                      "windspeedUnitsMenu", "winddirectionUnitsMenu", "precipitationUnitsMenu",
                      "heightUnitsMenu", "timeUnitsMenu", "lockTempDew"});
            // Runs once both menus and the lock are filled. With the lock on it also stores the
            // dew point unit, so loading may write: a stored temperature index 1 and dew point
            // index 0 become 1 and 1.
            applyTempDewLock();
            break;
        case LoadGroup::DockAndFloater:
            loadRows({"dockShowTemperature", "dockShowPressure", "dockShowDewpoint",
                      "dockShowWindchill", "dockShowWindspeed", "dockShowWinddirection",
                      "dockShowPrecipitation", "dockShowTime", "dockShowCurrent",
                      "dockShowLocationMenu", "dockUpdateTimeField", "floatingGraphicMenu"});
            break;
        default:
            break;
    }
}

void DisplayPane::setUp(SetUpStep step) {
    if (step != SetUpStep::LookOptions) return;
    loadRows({"GaugeShadowsCB", "GraphShadowsCB", "GustDotsCB", "blueThermometersCB",
              "LiveWindVectorCB", "HighResGraphsCB", "ShowSolar", "tempGaugeMaxC",
              "rainSeasonStartMonthMenu", "rainSeasonOffset", "rainAnnualOffset"});
    // Raised again because loadRows has lowered it. Without it setValue could run
    // handleMiscOptions2, which stores both tops and redraws, merely from filling the field. A
    // stored 104.6 shows as 104.
    showing_ = true;
    // The °F top is read as a float and shown cut to a whole number.
    tempGaugeMaxF_->setValue(std::trunc(ctx_.settings.get(key::tempGaugeMaxF)));
    showing_ = false;
}

void DisplayPane::save(SaveStep step) {
    switch (step) {
        case SaveStep::RainSeason:
            saveRows({"rainSeasonStartMonthMenu", "rainSeasonOffset", "rainAnnualOffset"});
            break;
        case SaveStep::Units:
            // handle_units stored the unit keys when a menu changed, so the host only has to read
            // them again.
            host_.set_units();
            break;
        case SaveStep::Dock:
            // The redraw interval is left out because handle_icon_update stores it as soon as it
            // changes.
            saveRows({"dockShowTemperature", "dockShowPressure", "dockShowDewpoint",
                      "dockShowWindchill", "dockShowWindspeed", "dockShowWinddirection",
                      "dockShowPrecipitation", "dockShowTime", "dockShowCurrent",
                      "dockShowLocationMenu"});
            break;
        case SaveStep::Floater: {
            // Menu item n > 0 is location n - 1; a location not in use keeps the old choice.
            const int index = floatingGraphic_->currentIndex();
            // Item 3 asks the host about location 2, and the bounds keep that argument within 0 to
            // 2. An index of -1, which a menu with no selection has, fails both tests and is
            // refused like an unused location.
            if (index == 0 || (index >= 1 && index <= 3 && host_.isLocationInUse(index - 1))) {
                saveRows({"floatingGraphicMenu"});
            } else {
                ctx_.dialogs.inform(uiText("Location Error"),
                                    uiText("Cannot set the floater to display data for the "
                                           "location as the location is not in use"),
                                    true);
                // The menu shows what stays stored, so a later save does not refuse again.
                loadRows({"floatingGraphicMenu"});
            }
            break;
        }
        default:
            break;
    }
}

// ---- Actions ----

void DisplayPane::applyTempDewLock() {
    if (lockTempDew_->isChecked()) {
        dewpointUnits_->setCurrentIndex(temperatureUnits_->currentIndex());
        saveRows({"dewpointUnitsMenu"});
        dewpointUnits_->setEnabled(false);
    } else {
        dewpointUnits_->setEnabled(true);
    }
}

// Runs for a change to any unit menu or the lock and stores them all. The order matters: with the
// lock on and the temperature moved from index 0 to 1, the first save writes 1 for temperature but
// still 0 for dew point; applyTempDewLock then makes that 1, and only after it may set_units let
// the data managers read the keys.
void DisplayPane::handle_units() {
    saveRows({"temperatureUnitsMenu", "dewpointUnitsMenu", "pressureUnitsMenu",
              "windspeedUnitsMenu", "winddirectionUnitsMenu", "precipitationUnitsMenu",
              "heightUnitsMenu", "timeUnitsMenu"});
    // Needs the clock format just stored, as the texts of the sun times follow it.
    host_.calcSunSetRiseTimes();
    saveRows({"lockTempDew"});
    applyTempDewLock();
    syncSettings();
    // The data managers take up the new units before anything is redrawn; the other way round, the
    // redraw could still use the old ones.
    host_.set_units();
    host_.update_dock_icon();
    host_.force_redraw(true);
    host_.resetMinMaxGauges();
}

// Stores the interval before restarting the timer, because the timer takes its length from the
// stored key. The field limits the value to 1 to 3600 seconds.
void DisplayPane::handle_icon_update() {
    ctx_.settings.set(key::dockUpdateTime, dockUpdateTime_->value());
    host_.update_dock_update_timer();
}

// One handler for the wells, the opacity sliders, the line width, the missing data style and the
// dotted-readings box: the sender's object name picks the row to store. A null sender stores no
// row of its own but still leads to a redraw. The file is not synchronised here.
void DisplayPane::live_colour(QObject* sender) {
    if (sender) {
        if (const ControlBinding* row = findBinding(table_, sender->objectName()))
            saveControl(*this, *row, ctx_.settings);
    }
    if (sender == useGraphColor_) missingDataColour_->setEnabled(useGraphColor_->isChecked());
    // The dock text colour is written whatever changed.
    saveRows({"dockTextColour"});
    host_.force_redraw(false);
}

// Stores all six look boxes and both gauge tops, whichever of them changed. The tops are cut
// toward zero, 95.7 to 95 and -3.7 to -3, and put back into their fields so that the pane shows
// what is stored.
void DisplayPane::handleMiscOptions2() {
    saveRows({"GaugeShadowsCB", "GraphShadowsCB", "GustDotsCB", "blueThermometersCB",
              "LiveWindVectorCB", "HighResGraphsCB"});
    const int topF = static_cast<int>(std::trunc(tempGaugeMaxF_->value()));
    const int topC = static_cast<int>(std::trunc(tempGaugeMaxC_->value()));
    // setValue emits valueChanged when cutting changes the number; without the flag this handler
    // would be entered again from within and would store and redraw twice.
    showing_ = true;
    tempGaugeMaxF_->setValue(topF);
    tempGaugeMaxC_->setValue(topC);
    showing_ = false;
    ctx_.settings.setAs<int>(key::tempGaugeMaxF, topF);
    ctx_.settings.set(key::tempGaugeMaxC, topC);
    syncSettings();
    host_.force_redraw(false);
    host_.resetMinMaxGauges();
}

// Stores the choice before the host switches the gauge window, so a host that reads the key finds
// the new state.
void DisplayPane::setShowSolarGauges() {
    const bool show = showSolar_->isChecked();
    saveRows({"ShowSolar"});
    host_.changeShowSolar(show);
}

}  // namespace qnd::prefs

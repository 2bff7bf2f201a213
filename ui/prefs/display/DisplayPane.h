#pragma once
// The units, display and colours pane: the unit menus, the dock icon and the floating
// picture, the colours and look of graphs and gauges, the solar gauges and the rain
// season. The units, colours, look options and dock update time are written the
// moment their control changes; the dock boxes, the dock location, the floating
// picture's location and the rain season by the window's save pass.
//
// Thread-safety: main thread only.

#include <QString>
#include <array>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QObject;

namespace qnd::prefs {

class ColourWell;
class DisplayPaneHost;
class FloatSlider;

class DisplayPane final : public PrefsPane {
    Q_OBJECT
public:
    DisplayPane(PaneContext context, DisplayPaneHost& host, QWidget* parent = nullptr);

    /// Every bound control of the pane with its key.
    static BindingTable bindings();

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;
    void setUp(SetUpStep step) override;

    // Actions, as the controls send them.
    void handle_units();
    void handle_icon_update();
    void live_colour(QObject* sender);
    void handleMiscOptions2();
    void setShowSolarGauges();

private:
    void build();
    void applyTempDewLock();
    void saveRows(std::initializer_list<const char*> controls);
    void loadRows(std::initializer_list<const char*> controls);
    void syncSettings();

    DisplayPaneHost& host_;
    const BindingTable table_;
    QComboBox* temperatureUnits_ = nullptr;
    QComboBox* dewpointUnits_ = nullptr;
    QCheckBox* lockTempDew_ = nullptr;
    QDoubleSpinBox* dockUpdateTime_ = nullptr;
    QComboBox* floatingGraphic_ = nullptr;
    QCheckBox* useGraphColor_ = nullptr;
    ColourWell* missingDataColour_ = nullptr;
    ColourWell* dockTextColour_ = nullptr;
    QDoubleSpinBox* tempGaugeMaxF_ = nullptr;
    QDoubleSpinBox* tempGaugeMaxC_ = nullptr;
    QCheckBox* showSolar_ = nullptr;
    bool showing_ = false;  ///< true while the pane sets its own controls
};

}  // namespace qnd::prefs

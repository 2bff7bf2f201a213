// The camera controls dialog, offscreen, over a made-up camera's controls.

#include "imaging/windows/CameraControlsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <utility>
#include <vector>

namespace qnd::imaging {
namespace {

using qnd::capture::ControlInfo;
using Applied = std::vector<std::pair<quint32, qint32>>;

constexpr quint32 kBrightness = 9963776;
constexpr quint32 kAutoWhiteBalance = 9963788;
constexpr quint32 kPowerLine = 9963800;
constexpr quint32 kFocusAbsolute = 10094858;
constexpr quint32 kPanReset = 10094866;

// Fills the fields every control has; camera() sets menuItems and readOnly afterwards on the few
// that need them.
ControlInfo control(quint32 id, const char* name, ControlInfo::Kind kind, qint32 minimum,
                    qint32 maximum, qint32 step, qint32 defaultValue, qint32 value) {
    ControlInfo c;
    c.id = id;
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.minimum = minimum;
    c.maximum = maximum;
    c.step = step;
    c.defaultValue = defaultValue;
    c.value = value;
    return c;
}

QList<ControlInfo> camera() {
    using Kind = ControlInfo::Kind;
    // Default and value are both the menu value 2, not a row: with 1 left out, value 2 sits in the
    // combo box's second row, index 1.
    ControlInfo powerLine = control(kPowerLine, "Power Line Frequency", Kind::Menu, 0, 2, 1, 2, 2);
    powerLine.menuItems = {{0, "Disabled"}, {2, "60 Hz"}};  // the device leaves out 50 Hz
    // The value 40 differs from the default 0, so a restore that wrongly touched this read-only
    // control would show up in the applied list.
    ControlInfo focus = control(kFocusAbsolute, "Focus, Absolute", Kind::Integer, 0, 250, 5, 0, 40);
    focus.readOnly = true;  // while automatic focus is on
    return {control(kBrightness, "Brightness", Kind::Integer, -64, 64, 2, 0, 10),
            control(kAutoWhiteBalance, "White Balance, Automatic", Kind::Boolean, 0, 1, 1, 1, 1),
            powerLine, focus, control(kPanReset, "Pan, Reset", Kind::Button, 0, 0, 1, 0, 0)};
}

class CameraControlsDialogTest : public ::testing::Test {
protected:
    // The dialog gets a callback in place of a device; each call is appended in order, so the
    // tests can compare whole sequences, duplicates included.
    CameraControlsDialogTest()
        : dialog_(camera(), [this](quint32 id, qint32 v) { applied_.emplace_back(id, v); }) {}

    // Looks up a control's editor and checks its widget class. ASSERT macros need a void function,
    // so a mismatch is recorded with ADD_FAILURE, naming the id, before null is returned.
    template <class W>
    W* editor(quint32 id) const {
        QWidget* widget = dialog_.editorFor(id);
        W* typed = widget ? qobject_cast<W*>(widget) : nullptr;
        if (!typed) ADD_FAILURE() << "no editor of that kind for control " << id;
        return typed;
    }
    // An integer control's editor is a container, with the slider and the label showing its value
    // as children.
    QSlider* slider(quint32 id) const { return editor<QWidget>(id)->findChild<QSlider*>(); }
    QString shownValue(quint32 id) const {
        return editor<QWidget>(id)->findChild<QLabel*>()->text();
    }

    // Declared before the dialog so that it is built first and destroyed last, as the dialog's
    // callback writes into it.
    Applied applied_;
    CameraControlsDialog dialog_;
};

TEST_F(CameraControlsDialogTest, ShowsEachControlWithItsValue) {
    EXPECT_EQ(slider(kBrightness)->value(), 10);
    EXPECT_EQ(shownValue(kBrightness), "10");
    EXPECT_TRUE(editor<QCheckBox>(kAutoWhiteBalance)->isChecked());
    auto* menu = editor<QComboBox>(kPowerLine);
    EXPECT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->currentText(), "60 Hz");
    EXPECT_FALSE(editor<QWidget>(kFocusAbsolute)->isEnabled());
    EXPECT_TRUE(applied_.empty()) << "showing the controls changes nothing";
}

TEST_F(CameraControlsDialogTest, EachChangeIsSetOnTheCameraAtOnce) {
    slider(kBrightness)->setValue(20);
    slider(kBrightness)->setValue(23);  // off the device's step of 2 from -64: back to 22
    editor<QCheckBox>(kAutoWhiteBalance)->click();
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself. Row 0 holds the menu value 0.
    Q_EMIT editor<QComboBox>(kPowerLine)->activated(0);
    editor<QPushButton>(kPanReset)->click();
    // One entry per action: 23 is 87 above the minimum, 43 whole steps of 2, and -64 + 86 = 22.
    // Neither the raw 23 nor a second 22 from moving the slider back may appear. A button has no
    // state and sends 1.
    const Applied expected{{kBrightness, 20},
                           {kBrightness, 22},
                           {kAutoWhiteBalance, 0},
                           {kPowerLine, 0},
                           {kPanReset, 1}};
    EXPECT_EQ(applied_, expected);
    EXPECT_EQ(shownValue(kBrightness), "22");
}

TEST_F(CameraControlsDialogTest, DefaultsSetEveryChangeableControlBack) {
    dialog_.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
    // White balance and power line are set although they already hold their defaults; the
    // read-only focus and the button are left out.
    const Applied expected{{kBrightness, 0}, {kAutoWhiteBalance, 1}, {kPowerLine, 2}};
    EXPECT_EQ(applied_, expected);
    EXPECT_EQ(slider(kBrightness)->value(), 0);
    EXPECT_EQ(editor<QComboBox>(kPowerLine)->currentText(), "60 Hz");
}

}  // namespace
}  // namespace qnd::imaging

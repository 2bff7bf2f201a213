// The preferences window's panes together: each control and each key belongs to one
// pane only. Two panes binding one key would load it twice and save whichever pane
// came last, so a change made on the other pane would be lost without a word.

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <vector>

#include "ui/prefs/display/DisplayPane.h"
#include "ui/prefs/imagery/ImageryPane.h"
#include "ui/prefs/imagery/WebCamPane.h"
#include "ui/prefs/locations/LocationsPane.h"
#include "ui/prefs/messaging/MessagingPanes.h"
#include "ui/prefs/uploads/UploadsPane.h"
#include "ui/prefs/web/WebPagesPane.h"
#include "ui/prefs/window/GeneralPane.h"
#include "ui/prefs/window/RoundTrip.h"

namespace {

using qnd::prefs::BindingTable;

struct NamedTable {
    const char* pane;
    BindingTable table;
};

std::vector<NamedTable> everyPane() {
    return {{"general", qnd::prefs::generalBindings()},
            {"locations", qnd::prefs::LocationsPane::bindings()},
            {"display", qnd::prefs::DisplayPane::bindings()},
            {"messaging", qnd::prefs::MessagingPanes::bindings()},
            {"web pages", qnd::prefs::WebPagesPane::bindings()},
            {"imagery", qnd::prefs::ImageryPane::bindings()},
            {"web cam", qnd::prefs::WebCamPane::bindings()},
            {"uploads", qnd::prefs::UploadsPane::bindings()}};
}

TEST(AllPanesBindings, EachControlAndEachKeyBelongsToOnePane) {
    QMap<QString, QStringList> controls;
    QMap<QString, QStringList> keys;
    for (const NamedTable& named : everyPane()) {
        const QString pane = QString::fromLatin1(named.pane);
        EXPECT_FALSE(named.table.empty()) << named.pane;
        for (const qnd::prefs::ControlBinding& row : named.table) controls[row.control] << pane;
        for (const QString& key : qnd::test::boundKeys({named.table})) keys[key] << pane;
    }
    for (auto it = controls.cbegin(); it != controls.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << "control " << it.key().toStdString() << " in "
                                        << it.value().join(", ").toStdString();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1)
            << "key " << it.key().toStdString() << " in " << it.value().join(", ").toStdString();
    // The password keys of older settings files are never bound: passwords live in the
    // Secret Service.
    for (const char* clearText : {"emailPassword", "wundergroundStationPwd"})
        EXPECT_FALSE(keys.contains(QString::fromLatin1(clearText))) << clearText;
}

}  // namespace

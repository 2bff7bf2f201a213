#pragma once
// What a location lookup answers: the place and up to three sources the user ticked
// in the location browser. Sources not chosen are empty.
//
// Thread-safety: a plain value.

#include <QString>
#include <cstdint>

namespace qnd::prefs {

struct LocationLookupRecord {
    QString loc_name;
    QString serverName;
    QString loc_url1;
    QString decoderName1;
    QString loc_url2;
    QString decoderName2;
    QString loc_url3;
    QString decoderName3;
    std::uint8_t accepted = 0;  ///< 1 when the user pressed OK on a choice
};

}  // namespace qnd::prefs

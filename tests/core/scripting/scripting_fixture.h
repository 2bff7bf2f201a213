/*
 * Supplies the expected side of the dictionary test: a list of names in order, and two functions
 * that derive type and access from a name. The test joins the three into rows and compares them
 * with what introspection returns, and it uses the names again to search a GetAll reply. Since
 * nothing here is computed from the program's table, a key added, moved or retyped there has to be
 * changed here by hand too.
 */
#pragma once
// The scripting keys as scripts see them, written out independently of the
// program's table: every claimed name in the dictionary's order, with its bus type
// and access.

#include <QString>
#include <QStringList>

namespace scripting_test {

// The position counts: a new key goes where the dictionary has it, not at the end.
inline QStringList claimedKeys() {
    return {"StationDriverStatus",
            "CurrentConditions",
            "ExternalTemp",
            "DewPoint",
            "Pressure",
            "WindSpeed",
            "AverageWindSpeed",
            "AverageWindDirection",
            "WindGust",
            "WindDirection",
            "PrecipitationPerHour",
            "PrecipitationDaily",
            "Precipitation",
            "WindChill",
            "ExternalRH",
            "InternalTemp",
            "InternalRH",
            "SolarRadiation",
            "UVIndex",
            "T1",
            "T2",
            "T3",
            "T4",
            "T5",
            "T6",
            "T7",
            "T8",
            "H1",
            "H2",
            "H3",
            "H4",
            "H5",
            "H6",
            "H7",
            "H8",
            "LW1",
            "LW2",
            "LW3",
            "LW4",
            "LT1",
            "LT2",
            "LT3",
            "LT4",
            "SM1",
            "SM2",
            "SM3",
            "SM4",
            "ST1",
            "ST2",
            "ST3",
            "ST4",
            "ExternalTempDelta1",
            "DewPointDelta1",
            "PressureDelta1",
            "PressureDelta3",
            "WindSpeedDelta1",
            "AverageWindSpeedDelta1",
            "WindGustDelta1",
            "WindDirectionDelta1",
            "PrecipitationPerHourDelta1",
            "PrecipitationDelta1",
            "WindChillDelta1",
            "ExternalRHDelta1",
            "InternalTempDelta1",
            "InternalRHDelta1",
            "SolarRadiationDelta1",
            "UVIndexDelta1",
            "NumberOfChannels",
            "WorkingChannel",
            "WorkingChannelValue",
            "WorkingChannelStatus",
            "WorkingChannelName",
            "QNDASIFVers",
            "CWOPState",
            "WundergroundState",
            "MailFailed",
            "FTPFailed",
            "CommsCount",
            "CommsErrorsTO",
            "CommsErrorsVA",
            "SensorErrors",
            "UnixBootTime",
            "UpTime"};
}

/// "b", "i", "s" or "d".
inline QString busType(const QString& key) {
    // The exceptions are listed and the rest falls through to "d", so even a counter such as
    // CommsCount is a double. An unknown name gives "d" as well, so a new key of another type
    // needs adding here.
    if (key == "StationDriverStatus" || key == "MailFailed" || key == "FTPFailed") return "b";
    if (key == "NumberOfChannels" || key == "WorkingChannel") return "i";
    if (key == "CurrentConditions" || key == "WorkingChannelName") return "s";
    return "d";
}

// Whole names are compared, so WorkingChannelName, WorkingChannelValue and WorkingChannelStatus
// stay read-only.
inline bool settable(const QString& key) {
    return key == "WorkingChannel" || key == "CurrentConditions";
}

}  // namespace scripting_test

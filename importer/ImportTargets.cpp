#include "importer/ImportTargets.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <string_view>

#include "platform/SettingsCatalogue.h"

namespace qnd::importer {

namespace {

// The import script reads no larger file either.
constexpr qint64 kLargestExport = qint64{256} << 20;

constexpr std::string_view kExportStart = "QND Data Export created at";
constexpr std::string_view kPartStart = "Data for ";
constexpr std::string_view kPartEnd = " follows.";

}  // namespace

LocationNames qnd2LocationNames(const QString& home) {
    // Until the user names them, QND2's locations have the names it registers in
    // memory at its start and never writes to its settings file.
    LocationNames names;
    for (int n = 0; n < kLocationCount; ++n) {
        names[static_cast<std::size_t>(n)] =
            QString::fromUtf8(qnd::setting::kStartingPlaceNames.texts[static_cast<std::size_t>(n)]);
    }
    const QString path = home + QStringLiteral("/.config/Quillmoor/QND2.conf");
    if (!QFile::exists(path)) return names;
    // Read only: the settings file is QND2's.
    const QSettings settings(path, QSettings::IniFormat);
    for (int n = 0; n < kLocationCount; ++n) {
        const QVariant value = settings.value(qnd::setting::Location(n + 1).name());
        if (value.isValid()) names[static_cast<std::size_t>(n)] = value.toString();
    }
    return names;
}

QStringList exportPartNames(const QString& path) {
    // A regular file alone: a pipe or a device would be waited on or read without end.
    if (!QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kLargestExport)
        return {};
    const uchar* bytes = file.map(0, file.size());
    if (bytes == nullptr) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes),
                                static_cast<std::size_t>(file.size()));
    QStringList names;
    if (text.starts_with(kExportStart)) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(at, end - at);
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (line.size() > kPartStart.size() + kPartEnd.size() && line.starts_with(kPartStart) &&
                line.ends_with(kPartEnd)) {
                line.remove_prefix(kPartStart.size());
                line.remove_suffix(kPartEnd.size());
                names << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
            }
            at = end + 1;
        }
    }
    file.unmap(const_cast<uchar*>(bytes));
    return names;
}

bool ImportTargets::importsAnything() const {
    return parts.empty() ||
           std::any_of(parts.begin(), parts.end(), [](const PartTarget& p) { return p.location; });
}

ImportTargets proposedTargets(const QStringList& parts, bool folder, const LocationNames& names) {
    ImportTargets targets;
    targets.folder = folder;
    if (folder) return targets;
    std::array<bool, kLocationCount> taken{};
    for (const QString& part : parts) {
        PartTarget target{part, 0};
        const auto named = std::find(names.begin(), names.end(), part);
        if (named != names.end() && !taken[static_cast<std::size_t>(named - names.begin())]) {
            target.location = static_cast<int>(named - names.begin()) + 1;
            taken[static_cast<std::size_t>(target.location - 1)] = true;
        }
        targets.parts.push_back(target);
    }
    // The parts named like none of the locations, by their place in the file.
    for (std::size_t k = 0; k < targets.parts.size() && k < taken.size(); ++k) {
        PartTarget& target = targets.parts[k];
        if (target.location == 0 && !taken[k]) {
            target.location = static_cast<int>(k) + 1;
            taken[k] = true;
        }
    }
    return targets;
}

QStringList scriptArguments(const ImportTargets& targets, const LocationNames& names) {
    QStringList arguments;
    if (!targets.parts.empty()) {
        for (const PartTarget& part : targets.parts) {
            if (part.location >= 1 && part.location <= kLocationCount)
                arguments << QStringLiteral("--part")
                          << part.name + QLatin1Char('=') + QString::number(part.location);
        }
        return arguments;
    }
    if (targets.location == 1) return arguments;
    arguments << QStringLiteral("--location") << QString::number(targets.location);
    if (targets.folder) {
        // The script's --location alone takes the part named like the chosen location
        // from an export of several: each part goes by its name instead.
        for (int n = 0; n < kLocationCount; ++n) {
            arguments << QStringLiteral("--part")
                      << names[static_cast<std::size_t>(n)] + QLatin1Char('=') +
                             QString::number(n + 1);
        }
    }
    return arguments;
}

}  // namespace qnd::importer

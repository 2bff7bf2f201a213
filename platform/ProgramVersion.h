#pragma once
// The program's version and build, as its pages, reports, uploads and backups name
// them. One place, so that a new release changes them everywhere at once.
//
// Thread-safety: constants.

namespace qnd::program {

inline constexpr double kVersion = 2.10;
/// The version as the reports and file names write it, without its point ("210").
inline constexpr int kVersionDigits = 210;
inline constexpr int kBuild = 1813;

}  // namespace qnd::program

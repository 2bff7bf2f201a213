#pragma once
// Pictures compared with reference images of our own, kept in the source tree: a few
// pixels may differ a little (font rendering differs between machines). With
// QND_UPDATE_REFERENCES=1 in the environment the picture is written as the new
// reference instead.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace qnd::test {

/// Compares `image` with <source>/<folder>/<name>.png. A picture that differs is saved
/// in the working folder as <savedPrefix><name>.png, and the failure says where.
::testing::AssertionResult matchesReferenceImage(const QImage& image, const QString& folder,
                                                 const QString& name, const QString& savedPrefix);

}  // namespace qnd::test

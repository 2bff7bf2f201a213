#pragma once
// The names of the movie's work files, shared by the code that writes them and the
// tidying that removes the ones a crash left behind.
//
// Thread-safety: constants.

namespace qnd::movie {

inline constexpr const char* kWorkPattern = "QNDMovieWork-XXXXXX.mov";
inline constexpr const char* kWorkGlob = "QNDMovieWork-*.mov";

}  // namespace qnd::movie

// The one source of the targets that make the shared precompiled headers
// (cmake/QndTargets.cmake): a target needs a source to compile its header with.

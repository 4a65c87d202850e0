// libmorvex-view is the morvex_view static library linked whole; a shared library target
// needs a source of its own.

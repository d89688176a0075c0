// Keeps object libraries valid while a folder has no sources of its own yet.

// plugin_file.cpp — an empty library. The content tests start the plugin linked into them from
// a copy of it named Skimlet.dll, so that the frame finds its settings file beside that copy.

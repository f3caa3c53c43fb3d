#include <QtPlugin>

// Linking this library is enough to make the scripted plug-in known to Qt.
Q_IMPORT_PLUGIN(ScriptedPositionPlugin)

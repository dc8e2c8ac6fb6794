#pragma once

#include <QSettings>
#include <memory>

// Where the window's dialogs (import, sweep, the result view's field and export) keep their last
// choices: the user's settings under XDG ($XDG_CONFIG_HOME, ~/.config by default), in
// tovrel-density/dialogs.conf, an INI file beside the installed window's settings file, which
// stays as it is.
std::unique_ptr<QSettings> DialogMemory();

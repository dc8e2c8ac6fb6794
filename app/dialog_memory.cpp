/*
 * Opens the same per-user INI file through a fresh, caller-owned QSettings each call.
 */
#include "app/dialog_memory.h"

std::unique_ptr<QSettings> DialogMemory() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("tovrel-density"), QStringLiteral("dialogs"));
}

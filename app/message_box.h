#pragma once

#include <QString>
#include <functional>

// The message boxes of the program: modal, one OK button, the application title as caption,
// centred on the screen. The tests catch them through a hook instead.

enum class MessageKind { kPlain, kError };

// Receives every message in place of a box while set; an empty hook brings the boxes back.
using MessageHook =
    std::function<void(MessageKind kind, const QString& caption, const QString& text)>;
void SetMessageHook(MessageHook hook);

// A plain message: no icon.
void ShowPlainMessage(const QString& text);
// An error that left a handler: the error icon.
void ShowErrorMessage(const QString& text);

// The application title: the executable's file name without its folder, cut at its first ".",
// every character after the first in lower case ("/opt/Tovrel.Density.bin" gives "Tovrel").
QString ApplicationTitleFor(const QString& executablePath);
// The title of the running program.
QString ApplicationTitle();

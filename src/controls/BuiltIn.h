#pragma once

#include <QString>

// What the program carries so that its window looks and speaks the same on
// every machine: the design font and Qt's German catalogue, built in from the
// build machine's packages.

// Makes the built-in design font known to Qt, before any form is built;
// its family name (empty if it could not be read).
QString RegisterDesignFont();

// The German catalogue to load: the system's one in systemFolder unless it is
// missing or older than the built-in one, which is taken then.
QString GermanCataloguePath(const QString &systemFolder);

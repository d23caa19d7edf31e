#pragma once

// Makes assistive technology read a pane as the lines it shows: Qt's own
// accessible text of a plain-text edit, with a line break where a line
// separator joins two lines. Once, after the application exists.
void InstallPaneAccessibility();

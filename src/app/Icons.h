#pragma once

#include <QIcon>
#include <QString>

// Our own icons, drawn from the SVG files of the resource file at the sizes the window uses.
QIcon IconFromSvg(const QString& resourcePath);

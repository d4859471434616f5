#pragma once

#include <QIcon>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

// Our own icons and pictures, drawn from the SVG files of the resource file.

// Makes the program's resources (icons, pictures, the help page) available; every user of them
// calls it first. Safe to call again.
void EnsureResources();

// An icon at the sizes the window uses.
QIcon IconFromSvg(const QString& resourcePath);

// The picture at the given size, or at its own size when size is empty; a null image when the
// file cannot be read.
QImage PictureFromSvg(const QString& resourcePath, QSize size = QSize());

// The picture at its own size on a background of the key colour: a pixel the drawing covers at
// least half is the drawing's colour, fully opaque; every other pixel is the key colour exactly,
// so that the picture's shape can be cut out by its key colour without a fringe.
QImage KeyedPictureFromSvg(const QString& resourcePath, QRgb key);

#pragma once

// Which picture each screen shows. The JPEGs are compiled into the
// velmo_pictures library as Qt resources; linking it is all a consumer needs.

#include <QString>
#include <QStringView>

#include <span>

struct PictureUse {
    const char *screen;   // design name of the screen, e.g. "frmIyokuLow"
    const char *control;  // image control on it, e.g. "Image1"
    const char *resource; // ":/pictures/<name>.jpg"
    int width;            // pixels; shown unscaled
    int height;
    int dotsPerInch; // JFIF density written into the file
};

// Every picture use of the application: thirteen on the reports, seven on the
// explanation screens. Two report uses share one resource.
std::span<const PictureUse> pictureUses();

// Resource path of the picture that a screen's image control shows, or an
// empty string if that control shows none.
QString pictureResource(QStringView screen, QStringView control);

#pragma once

#include <QString>
#include <QStringList>

class QImage;

namespace dramolex::charts {

// How the encoder compresses: zlib level and strategy, spng's row filter
// choice (a set of SPNG_FILTER_CHOICE_* bits; 0 disables filtering), and
// whether an image of at most 256 colours is stored as palette indices (a
// third of the bytes to compress; the same pixels when decoded).
struct PngOptions {
    int level = 1;
    int filterChoice = 0;
    int strategy = 0; // Z_DEFAULT_STRATEGY
    bool palette = true;
};

// Encodes an image as an 8-bit RGB PNG in memory; empty on failure. The
// pixels decode back unchanged whatever the options.
QByteArray encodePng(const QImage& image, const PngOptions& options = {});

// Writes an image as PNG, fast: palette indices where the image has at most
// 256 colours (charts have far fewer), no row filtering and the lowest zlib
// level, which for flat-coloured charts costs a fraction of adaptive
// filtering and makes files only a little larger (measured in chart_bench). The file is written beside its final
// name and renamed into place, so a reader never sees half an image.
// Returns an empty string on success, else "<path>: <reason>".
QString writePng(const QImage& image, const QString& path);

// The name an image is written under before it is renamed to path: hidden
// (a leading dot) beside it, so a file manager does not show it mid-write.
QString partialPath(const QString& path);

// Removes what a killed program may have left of the writes of these files.
void removePartialFiles(const QStringList& paths);

} // namespace dramolex::charts

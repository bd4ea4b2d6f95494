/*
 * Encodes a QImage as PNG with libspng, either into memory or into a file. preparePixels first
 * tries to turn the image into palette indices and falls back to 8-bit RGB; encode feeds either
 * form to one encoder context. writePng opens a hidden partial file without following links, then
 * encodes, flushes, closes and renames it. It removes the partial file if any step fails.
 */
#include "charts/png_writer.h"

#include "run/series.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <memory>
#include <vector>
#include <spng.h>

namespace dramolex::charts {
namespace {

// These deleters let unique_ptr close the stream and free the encoder context on every return
// path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct ContextFreer {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Reads errno when called, so it must run before anything else can change errno.
QString systemError(const QString& path)
{
    return path + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// Pixels ready for the encoder: palette indices (one byte each, with the
// palette) or 8-bit RGB.
struct Pixels {
    QImage rgb; // truecolour, when there is no palette
    std::vector<uint8_t> indices; // palette indices, row after row
    spng_plte palette{};
    int width = 0;
    int height = 0;
};

// The image as palette indices, if it has at most 256 colours. Charts are
// flat: most pixels repeat their left neighbour, so the last colour is tried
// before the table.
bool toPalette(const QImage& image, Pixels& pixels)
{
    const QImage argb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    constexpr uint32_t tableSize = 1024; // a power of two, well above 256 colours
    std::array<uint32_t, tableSize> colours{};
    std::array<int16_t, tableSize> indexOf{};
    indexOf.fill(-1);
    uint32_t count = 0;
    pixels.indices.resize(static_cast<size_t>(argb.width()) * static_cast<size_t>(argb.height()));
    uint8_t* out = pixels.indices.data();
    uint32_t lastColour = 0;
    int lastIndex = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const uint32_t colour = row[x] & 0xFFFFFFu;
            // lastIndex < 0 forces a lookup on the first pixel; otherwise lastColour 0 would match
            // a black first pixel that has no palette entry yet.
            if (colour != lastColour || lastIndex < 0) {
                // The product wraps modulo 2^32 and its top 10 bits give a slot from 0 to 1023; a
                // collision moves to the next slot, wrapping at tableSize - 1.
                uint32_t slot = (colour * 2654435761u) >> 22;
                while (indexOf[slot] >= 0 && colours[slot] != colour) slot = (slot + 1) & (tableSize - 1);
                if (indexOf[slot] < 0) {
                    // A 257th colour ends the scan, and preparePixels then discards the partial
                    // indices and palette.
                    if (count == 256) return false;
                    colours[slot] = colour;
                    indexOf[slot] = static_cast<int16_t>(count);
                    pixels.palette.entries[count] = {static_cast<uint8_t>(colour >> 16),
                                                     static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour),
                                                     0};
                    ++count;
                }
                lastColour = colour;
                lastIndex = indexOf[slot];
            }
            *out++ = static_cast<uint8_t>(lastIndex);
        }
    }
    pixels.palette.n_entries = count;
    pixels.width = argb.width();
    pixels.height = argb.height();
    return true;
}

Pixels preparePixels(const QImage& image, const PngOptions& options)
{
    Pixels pixels;
    if (options.palette && toPalette(image, pixels)) return pixels;
    // A failed palette attempt can leave indices and entries filled, and a non-zero n_entries
    // would make encode write an indexed image.
    pixels.indices.clear();
    pixels.palette.n_entries = 0;
    pixels.rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    pixels.width = pixels.rgb.width();
    pixels.height = pixels.rgb.height();
    return pixels;
}

// Encodes to file, or without one into *out.
QString encode(Pixels& pixels, std::FILE* file, const PngOptions& options, QByteArray* out = nullptr)
{
    std::unique_ptr<spng_ctx, ContextFreer> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return QStringLiteral("out of memory");
    const bool indexed = pixels.palette.n_entries > 0;
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(pixels.width);
    header.height = static_cast<uint32_t>(pixels.height);
    header.bit_depth = 8;
    header.color_type = indexed ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
    int error = spng_set_ihdr(ctx.get(), &header);
    if (!error && indexed) error = spng_set_plte(ctx.get(), &pixels.palette);
    if (!error) error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, options.filterChoice);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.level);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, options.strategy);
    // With a file, spng writes straight to it; without one, it gathers the PNG in its own buffer,
    // which is fetched after encoding.
    if (!error)
        error =
            file != nullptr ? spng_set_png_file(ctx.get(), file) : spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    const QImage& rgb = pixels.rgb;
    const auto rowBytes = static_cast<size_t>(pixels.width) * 3;
    if (!error && indexed) {
        error = spng_encode_image(ctx.get(), pixels.indices.data(), pixels.indices.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    } else if (!error && static_cast<size_t>(rgb.bytesPerLine()) == rowBytes) {
        error = spng_encode_image(ctx.get(), rgb.constBits(), rowBytes * static_cast<size_t>(rgb.height()),
                                  SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    } else if (!error) {
        // Rows with padding go one at a time.
        error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        for (int y = 0; !error && y < rgb.height(); ++y) {
            error = spng_encode_row(ctx.get(), rgb.constScanLine(y), rowBytes);
            // spng_encode_row returns SPNG_EOI after the final row, which counts as success.
            if (error == SPNG_EOI) error = 0;
        }
    }
    if (error) return QString::fromLatin1(spng_strerror(error));
    if (file == nullptr) {
        size_t length = 0;
        void* png = spng_get_png_buffer(ctx.get(), &length, &error);
        if (png == nullptr) return QString::fromLatin1(spng_strerror(error));
        *out = QByteArray(static_cast<const char*>(png), static_cast<qsizetype>(length));
        std::free(png); // spng hands the buffer over
    }
    return {};
}

} // namespace

QByteArray encodePng(const QImage& image, const PngOptions& options)
{
    Pixels pixels = preparePixels(image, options);
    QByteArray png;
    if (!encode(pixels, nullptr, options, &png).isEmpty()) return {};
    return png;
}

QString partialPath(const QString& path)
{
    const QFileInfo info(path);
    // The hidden name is made from the file name alone, and the directory is joined back
    // afterwards.
    const QString hidden = QString::fromStdString(run::partialChartName(info.fileName().toStdString()));
    const QString dir = info.path();
    // A bare name keeps no "./" prefix, so "a.png" maps to just the hidden name, while "./a.png"
    // and "dir/a.png" keep their directory.
    return dir == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? hidden
                                                                              : dir + QLatin1Char('/') + hidden;
}

void removePartialFiles(const QStringList& paths)
{
    for (const QString& path : paths) QFile::remove(partialPath(path));
}

QString writePng(const QImage& image, const QString& path)
{
    Pixels pixels = preparePixels(image, PngOptions{});
    const QString partial = partialPath(path);
    const QByteArray partialName = QFile::encodeName(partial);
    QString failure;
    {
        // O_NOFOLLOW: a link planted at the temporary name by whoever can write to
        // the chart directory must fail the write, not redirect it to another file.
        const int fd = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return systemError(path);
        std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
        if (!file) {
            // close may change errno, so the fdopen reason is saved and restored for systemError.
            const int why = errno;
            ::close(fd);
            errno = why;
            return systemError(path);
        }
        failure = encode(pixels, file.get(), PngOptions{});
        // The encoder's own word for a failed write says nothing; the system's does.
        if (!failure.isEmpty() && std::ferror(file.get())) failure = systemError(path);
        if (failure.isEmpty() && std::fflush(file.get()) != 0) failure = systemError(path);
        // release hands the stream to fclose, so the deleter does not close it a second time.
        if (failure.isEmpty() && std::fclose(file.release()) != 0) failure = systemError(path);
    }
    // The rename runs only after a clean flush and close, so no incomplete file is moved into
    // place.
    if (failure.isEmpty() && std::rename(partialName.constData(), QFile::encodeName(path).constData()) != 0) {
        failure = systemError(path);
    }
    if (!failure.isEmpty()) {
        std::remove(partialName.constData());
        // systemError messages already begin with the path; encoder messages get it added, giving
        // "<path>: <reason>" either way.
        if (!failure.startsWith(path)) failure = path + ": " + failure;
    }
    return failure;
}

} // namespace dramolex::charts

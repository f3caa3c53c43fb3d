// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// gpsd's output stream, from bytes to the Qt values the sources hand on.
#include "fuzzcheck.h"
#include "gpsddecoder.h"
#include "gpsdlinereader.h"

#include <QtMath>

namespace {

void checkSatellites(const QList<QGeoSatelliteInfo> &satellites)
{
    for (const QGeoSatelliteInfo &info : satellites) {
        KIV_FUZZ_CHECK(info.satelliteIdentifier() >= 1
                       && info.satelliteIdentifier() <= GpsdDecoder::MaxIdentifier);
        KIV_FUZZ_CHECK(info.signalStrength() >= -1);
        // Absent values stay absent rather than arriving as NaN or infinity.
        for (auto attribute : { QGeoSatelliteInfo::Elevation, QGeoSatelliteInfo::Azimuth }) {
            if (info.hasAttribute(attribute))
                KIV_FUZZ_CHECK(qIsFinite(info.attribute(attribute)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    // A small limit, so the fuzzer reaches the overlong-line path too.
    constexpr int MaxLine = 512;

    // The whole stream at once, and in pieces whose sizes the stream itself
    // picks: a socket may cut it anywhere, and the lines must be the same.
    GpsdLineReader whole(MaxLine);
    const QList<QByteArray> lines = whole.feed(stream);
    GpsdLineReader pieces(MaxLine);
    QList<QByteArray> pieceLines;
    for (int at = 0, step = 1; at < stream.size(); at += step) {
        step = 1 + uchar(stream.at(at)) % 64;
        pieceLines += pieces.feed(stream.mid(at, step));
    }
    KIV_FUZZ_CHECK(pieceLines == lines);

    GpsdDecoder decoder;
    for (const QByteArray &line : lines) {
        KIV_FUZZ_CHECK(!line.isEmpty() && line.size() <= MaxLine);
        KIV_FUZZ_CHECK(!line.contains('\n'));
        const GpsdDecoder::Reports reports = decoder.decode(line);
        if (reports & GpsdDecoder::Sky) {
            checkSatellites(decoder.satellitesInView());
            checkSatellites(decoder.satellitesInUse());
            KIV_FUZZ_CHECK(decoder.satellitesInUse().size() <= decoder.satellitesInView().size());
        }
        if (reports & GpsdDecoder::DeviceGone)
            KIV_FUZZ_CHECK(!decoder.device().isEmpty());
        if (reports & GpsdDecoder::Position) {
            const QGeoPositionInfo position = decoder.position();
            const QGeoCoordinate where = position.coordinate();
            if (where.isValid()) {
                KIV_FUZZ_CHECK(qAbs(where.latitude()) <= 90 && qAbs(where.longitude()) <= 180);
            }
        }
    }
    return 0;
}

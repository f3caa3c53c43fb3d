// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "messageframe.h"

#include <QtEndian>

QByteArray MessageFrame::encode(const QByteArray &payload)
{
    // An empty payload is no failure: it gives a frame of four zero bytes, so an empty result
    // means too long and nothing else.
    if (payload.size() > MaxMessageSize)
        return {};
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

MessageFrame::Status MessageFrame::decode(const QByteArray &received, QString *message,
                                          int *frameSize)
{
    if (received.size() < HeaderSize)
        return Incomplete;
    // Unsigned, so a length with the top bit set cannot pass as negative.
    const quint32 size = qFromBigEndian<quint32>(received.constData());
    // Checked before the cast and the sum below, so total is at most 4100 and cannot overflow. A
    // bad length is also refused from the header alone, without waiting for its body.
    if (size > quint32(MaxMessageSize))
        return Invalid;
    const int total = HeaderSize + int(size);
    if (received.size() < total)
        return Incomplete;
    if (message)
        *message = QString::fromUtf8(received.constData() + HeaderSize, int(size));
    if (frameSize)
        *frameSize = total;
    return Complete;
}

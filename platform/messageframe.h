// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// The wire form of a single-instance message: a four-byte big-endian length,
// then that many bytes of UTF-8. The running instance decodes whatever a peer
// has sent so far with decode(), so the checks live in one place.
class MessageFrame
{
public:
    static constexpr int HeaderSize = 4;
    // Largest payload accepted, in bytes.
    static constexpr int MaxMessageSize = 4096;
    static constexpr int MaxFrameSize = HeaderSize + MaxMessageSize;

    enum Status {
        Incomplete, // more bytes may still make a frame
        Complete, // a whole frame is at the start of the bytes
        Invalid, // no continuation can make a frame: drop the peer
    };

    // An empty array when the payload is too long to send.
    static QByteArray encode(const QByteArray &payload);

    // Looks at the bytes received so far. On Complete, message holds the text
    // and frameSize the number of bytes the frame took; bytes after it are
    // not looked at.
    static Status decode(const QByteArray &received, QString *message = nullptr,
                         int *frameSize = nullptr);
};

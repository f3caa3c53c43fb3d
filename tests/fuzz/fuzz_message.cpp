// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes from a peer of the single instance, as the running instance decodes them.
#include "fuzzcheck.h"
#include "messageframe.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), int(size));
    QString message;
    int frameSize = -1;
    const MessageFrame::Status status = MessageFrame::decode(received, &message, &frameSize);

    if (status == MessageFrame::Complete) {
        KIV_FUZZ_CHECK(frameSize >= MessageFrame::HeaderSize);
        KIV_FUZZ_CHECK(frameSize <= MessageFrame::MaxFrameSize);
        KIV_FUZZ_CHECK(frameSize <= received.size());
        const QByteArray payload
            = received.mid(MessageFrame::HeaderSize, frameSize - MessageFrame::HeaderSize);
        // What a sender encodes is what comes out, for any text.
        if (QString::fromUtf8(payload).toUtf8() == payload)
            KIV_FUZZ_CHECK(MessageFrame::encode(payload) == received.left(frameSize));
        KIV_FUZZ_CHECK(MessageFrame::decode(MessageFrame::encode(message.toUtf8()))
                       == MessageFrame::Complete);
        // The peer's bytes arrive in pieces: no piece short of the frame may pass.
        for (int cut : { 0, MessageFrame::HeaderSize - 1, MessageFrame::HeaderSize, frameSize / 2,
                         frameSize - 1 }) {
            if (cut >= 0 && cut < frameSize)
                KIV_FUZZ_CHECK(MessageFrame::decode(received.left(cut))
                               == MessageFrame::Incomplete);
        }
    } else if (status == MessageFrame::Invalid) {
        KIV_FUZZ_CHECK(received.size() >= MessageFrame::HeaderSize);
        KIV_FUZZ_CHECK(qFromBigEndian<quint32>(received.constData())
                       > quint32(MessageFrame::MaxMessageSize));
        // More bytes cannot make it valid again.
        KIV_FUZZ_CHECK(MessageFrame::decode(received + QByteArray(8, 'x'))
                       == MessageFrame::Invalid);
    } else {
        KIV_FUZZ_CHECK(status == MessageFrame::Incomplete);
        KIV_FUZZ_CHECK(received.size() < MessageFrame::MaxFrameSize);
    }
    return 0;
}

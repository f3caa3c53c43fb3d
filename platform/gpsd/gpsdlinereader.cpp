// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsdlinereader.h"

// Cuts arriving chunks into lines, carrying an unfinished tail in m_partial from one feed() to the
// next until its newline comes or clear() forgets it.
GpsdLineReader::GpsdLineReader(int maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

QList<QByteArray> GpsdLineReader::feed(const QByteArray &data)
{
    QList<QByteArray> lines;
    int start = 0;
    while (start < data.size()) {
        const int newline = data.indexOf('\n', start);
        const int end = newline < 0 ? data.size() : newline;
        if (!m_discarding) {
            m_partial.append(data.constData() + start, end - start);
            // Checked on every chunk, so no more than the limit is kept between calls. A '\r'
            // still counts here: with a limit of 4, "abcd\r" is dropped.
            if (m_partial.size() > m_maxLineLength) {
                m_partial.clear();
                m_discarding = true;
            }
        }
        if (newline < 0)
            break;
        if (!m_discarding) {
            if (m_partial.endsWith('\r'))
                m_partial.chop(1);
            if (!m_partial.isEmpty())
                lines.append(m_partial);
        }
        m_partial.clear();
        m_discarding = false;
        start = newline + 1;
    }
    return lines;
}

void GpsdLineReader::clear()
{
    m_partial.clear();
    m_discarding = false;
}

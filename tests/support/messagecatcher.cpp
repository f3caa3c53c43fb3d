// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "messagecatcher.h"

namespace {

MessageCatcher *s_innermost = nullptr;

} // namespace

MessageCatcher::MessageCatcher()
    : m_outer(s_innermost)
{
    m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    s_innermost = this;
}

MessageCatcher::~MessageCatcher()
{
    s_innermost = m_outer;
    qInstallMessageHandler(m_previous);
}

void MessageCatcher::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The outermost catcher's predecessor is the handler from before them all.
    QtMessageHandler forward = nullptr;
    for (MessageCatcher *catcher = s_innermost; catcher; catcher = catcher->m_outer) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            catcher->messages.append(text);
        forward = catcher->m_previous;
    }
    if (forward)
        forward(type, context, text);
}
